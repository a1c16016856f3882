// Every text the slots and their commands give the user, and the names they
// give files, in one place. The texts are the program's own: users know them
// from the window, and scripts read them from bootpane-cli.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace bootpane {

inline constexpr const char16_t* kUnpackDoneText = u"StartUpRes.dll文件分解完成";
inline constexpr const char16_t* kPackDoneText = u"StartUpRes.dll文件合成完成";

// "StartUpRes.dll": the container's name, and what its dialogs offer.
QString ContainerFileName();
// "开机文件(*.DLL)": the container dialogs' filter.
QString ContainerFilterName();

// A slot's label: "3:不存在" without a file, "boot.bmp -> W:800 x H:480" once
// loaded; and the caption while a slot's picture is shown.
QString MissingSlotLabel(int index);
QString LoadedSlotLabel(const QString& path, int width, int height);
QString LoadedSlotCaption(const QString& path);

}  // namespace bootpane
