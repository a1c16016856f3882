# Writes the AppStream data, OUTPUT, from its source, SOURCE, with the links
# a published Bootpane has: HOMEPAGE, the project's public address, as its
# homepage, and the README's pictures from HOMEPAGE/docs/ as its screenshots
# (software centres take screenshots by web address only). Without a HOMEPAGE
# the data names neither. Included by packaging/CMakeLists.txt, and run on its
# own by the tests: cmake -DSOURCE=... -DOUTPUT=... -DHOMEPAGE=... -P write_metainfo.cmake
set(BOOTPANE_METAINFO_LINKS "")
if(NOT HOMEPAGE STREQUAL "")
  string(REGEX REPLACE "/+$" "" base "${HOMEPAGE}")
  string(APPEND BOOTPANE_METAINFO_LINKS "  <url type=\"homepage\">${HOMEPAGE}</url>\n  <screenshots>\n")
  set(type default)
  foreach(shot
      "screenshot.png|The window after an unpack, slot 1 shown"
      "sheet.png|The eight slots of a container as the device shows them (bootpane-cli sheet)"
      "testcard.png|The test card that checks a device's colours, edges and orientation (bootpane-cli testcard)")
    string(REPLACE "|" ";" parts "${shot}")
    list(GET parts 0 file)
    list(GET parts 1 caption)
    string(APPEND BOOTPANE_METAINFO_LINKS
      "    <screenshot type=\"${type}\">\n"
      "      <caption>${caption}</caption>\n"
      "      <image>${base}/docs/${file}</image>\n"
      "    </screenshot>\n")
    set(type extra)
  endforeach()
  string(APPEND BOOTPANE_METAINFO_LINKS "  </screenshots>\n")
endif()
configure_file(${SOURCE} ${OUTPUT} @ONLY)
