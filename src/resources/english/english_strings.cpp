// The string table in English, under the built-in set's numbers. Formats keep the built-in
// conversions in the same order; command prompts are "status line prompt\ntooltip".

#include <array>

#include "english_tables.h"

namespace lumora::english {
namespace {

// Rows are found by number, not by position, so gaps such as 146 and 147 are harmless, but a text
// must keep its number. Arguments are passed in the built-in order: 191 takes the width first,
// then the height. Field widths show in the result: 640 and 480 in string 132 give "Screen size:
// 640 x  480", and 7 and 120 in string 149 give "Frame: 007/120". In the file filters, "|"
// separates the description from its patterns and also ends the string. In a command prompt "\n"
// divides two texts, while in a message such as 143 it is a line break.
constexpr auto kStrings = std::to_array<LumoraStringEntry>({
    {128, "Lumora2"},
    {131, "Board #%d"},
    {132, "Screen size: %4d x %4d"},
    {133, "Select Board"},
    {134, "The board number is not valid."},
    {135, "No external camera is connected."},
    {136, "Cannot open the .lst file."},
    {137, "The .lst file is damaged."},
    {138, "Data play mode"},
    {139, "Open a file to play."},
    {140, "Camera capture mode"},
    {141, "Video input standby mode"},
    {142, "Could not connect to the external camera."},
    {143, "Interface error with the image processing board.\nLumora2 will now exit."},
    {144, "Movie Files (*.avi,*.wmv,*.mpg)|*.avi;*.wmv;*.mpg|"},
    {145, "Open Movie File"},
    {148, "Could not open the BMP file."},
    {149, "Frame: %03d/%03d"},
    {150, "Media framework interface error.\nLumora2 will now exit."},
    {151, "This file cannot be played."},
    {152, "Could not get the frame size of the video."},
    {153, "Could not get the last frame of the movie."},
    {154, "Capture failed."},
    {155, "Device %d: %s"},
    {158, "Please set the display speed."},
    {159, "LST Files (*.lst)|*.lst|"},
    {161, "Select the entries to delete."},
    {162, "This removes every entry from the list.\nAre you sure?"},
    {165, "* Up to 2048 x 2048"},
    {166, "The values are out of range."},
    {167, "Invalid parameters were passed."},
    {168, "Interface error with the image processing board."},
    {169, "The KT unit was not recognized."},
    {170, "The open command ended abnormally in the driver."},
    {171, "Could not read the number of boards."},
    {172, "Could not read the board number."},
    {173, "The same board number is set more than once."},
    {174, "An error occurred in the board library."},
    {175, "An error occurred in the driver."},
    {176, "Board #%d is not installed.\nPlease correct the command line parameters."},
    {177, "A parameter error occurred."},
    {178, "The driver does not have enough resources to run."},
    {179, "The driver is not installed or not running."},
    {180, "A file open error occurred."},
    {181, "A file type error occurred.\n(file size < 256 bytes)"},
    {182, "The file does not suit the board."},
    {183, "File access failed."},
    {184, "Could not allocate memory."},
    {185, "Could not start the on-board system."},
    {186, "Could not open the command port."},
    {187, "The system is down! Reconnect?"},
    {188, "Set the display speed between 50 ms and 100000 ms."},
    {189, "Lumora2 will now exit."},
    {190, "Could not read %s."},
    {191, "Cannot set a width of %d and a height of %d!"},
    {193, "Image List File Editor"},
    {194, "Image List File Editor [%s]"},
    {195, "Image List File Editor [new .lst file]"},
    {196, "Image Files (*.bmp,*.jpg,*.jpeg,*.png,*.gif)|*.bmp;*.jpg;*.jpeg;*.png;*.gif|"},
    {198, "Please add pictures to the image list."},
    {199, "Image List Files (*.lst)|*.lst|"},
    {200, "Open Image List File"},
    {201, "The folder is not valid (%s)."},
    {202, "The folder path is too long (259 characters at most).\n%s"},
    {203,
     "The .lst file cannot hold this file name: it has characters outside the list's character "
     "set. Rename the file or choose another.\n%s"},
    {204, "Could not write the .lst file."},
    {205, "The camera's pixel format %s cannot be taken."},
    {206,
     "Cannot reach %s. Start the board emulator kt410-boardd (systemctl --user start "
     "kt410-boardd)."},
    {32774, "Play the movie or the image list\nPlay"},
    {32775, "Pause playback\nPause"},
    {32776, "Stop playback and return to the start\nStop"},
    {32783, "Stretch the picture to fill the window\nStretch Picture"},
    {32784, "Open a movie file\nOpen Movie File"},
    {32788, "Switch between data play and camera capture\nSwitch Mode"},
    {32792, "Connect or disconnect the external camera\nConnect/Disconnect Camera"},
    {32804, "Save the picture on screen as a BMP file\nScreen Capture"},
    {32805, "Create a new image list file\nNew Image List File"},
    {32806, "Open an image list file\nOpen Image List File"},
    {32807, "Edit the open image list file\nEdit Image List File"},
    {32811, "Step one frame forward\nStep Forward"},
    {32812, "Step one frame back\nStep Back"},
    {32822, "Enter or leave video input standby mode\nVideo Input Standby"},
    {32828, "Choose what happens after each capture\nCapture Mode Settings"},
    {32830, "Keep giving the board the same picture\nFix Video Input"},
    {57344, "Lumora2"},
    {57345, "Ready"},
    {57664, "Show the program's name and version\nAbout"},
    {57665, "Quit the application\nExit"},
    {59392, "Show or hide the toolbar\nToggle Toolbar"},
    {59393, "Show or hide the status bar\nToggle Status Bar"},
});

}  // namespace

// This table has two readers. The entry point hands it out when the module is installed, and
// EnglishText also reads it when the module is not, closing the library straight afterwards. The
// rows point at literals inside the library, so whoever needs a text beyond that moment must have
// copied it, as CopySet does. A single null text in the table would make CopySet refuse the menus,
// dialog texts, pictures and cursors along with the strings.
std::span<const LumoraStringEntry> Strings() {
  // The array has static storage, so the view outlives this call.
  return kStrings;
}

}  // namespace lumora::english
