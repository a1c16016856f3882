// `bootpane-cli info`: a StartUpRes.dll as the reader sees it, entry by
// entry, and what about it is odd, for checking a file before it goes onto a
// device. The walk is the core's (core/container/container_survey.h); the
// words are made here from its data, in the line's language.
#pragma once

#include <ostream>
#include <string>

#include "core/container/container_survey.h"

namespace bootpane::cli {

// What info says of a file longer than kMostContainerBytes, noticed once one
// byte more was read, in the line's language.
std::string StoppedAfterText();
// What a command says of standard input that goes on past it: the stream is
// kept in a file for a command that reads it through first (unpack -,
// pack N=-, convert -), and a stream that never ends would fill the disk.
std::string KeptNoFurtherText();

// The line of one oddity, after "odd: ".
std::string OddityText(const Oddity& odd);
// What stops the unpack, in the line's language.
std::string UnpackStopText(const UnpackStop& stop);

// The table and the notes, for reading.
void PrintContainerInfo(const std::string& path, const ContainerSurvey& survey, std::ostream& out);
// The same facts as one JSON document, for scripts (the README names its
// fields), laid out as the program has always laid it out.
std::string ContainerInfoJson(const std::string& path, const ContainerSurvey& survey);

}  // namespace bootpane::cli
