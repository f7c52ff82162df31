#pragma once

class Ui_Travlen_MainWindow;
class VApplicationWindow;

// The rules that enable the main window's object actions from the selection,
// registered on a window that holds the main window form.
namespace ObjectActionEnablers
{
enum Rows_t
{
    // Every rule but the test inset action's (registered while the window
    // initialises).
    FormRows = 0,
    // The test inset action's rule alone (registered with the test menu).
    TestRow = 1,
    AllRows = 2
};

void registerOn(VApplicationWindow* window, const Ui_Travlen_MainWindow& ui, Rows_t rows);
} // namespace ObjectActionEnablers
