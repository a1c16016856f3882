// What the start-up sets on the application before the window exists.
#pragma once

class QApplication;

namespace bootpane {

// The application's title, which is also the title of every box it shows.
inline constexpr const char16_t* kApplicationTitle = u"Bootpane";

// Title, icon and the Chinese texts of Qt's own dialogs and buttons.
void SetUpApplication(QApplication& app);

}  // namespace bootpane
