/*
 * Builds the console, device and camera popup menus and compares them with their expected
 * contents. Describe flattens a menu tree into text lines, so that one list comparison covers
 * order, nesting, identifiers and greyed state. The remaining tests check the indexes into the
 * entry tables, what survives a failed build, and who owns the menus on a rebuild.
 * AddConsoleSubMenu has to run first, since it fills the tables and record rates that the other
 * checks read.
 */
#include "display/ConsoleMenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>

#include "display/ActionPopupMenus.h"
#include "support/ProgramFolderFixture.h"

namespace vistrand {
namespace {

using test::ProgramFolderFixture;
using ConsoleMenusTest = ProgramFolderFixture;

// One line per item, walked depth first: "id text", "-" for a separator,
// "> text" for a sub-menu item followed by its items indented; "(grey)" marks
// a disabled item.
void Describe(const QMenu& menu, const QString& indent, QStringList& lines) {
  for (const QAction* action : menu.actions()) {
    const QString grey = action->isEnabled() ? QString() : QStringLiteral(" (grey)");
    // Separators are tested first and drop the grey mark, so a disabled separator still reads as a
    // plain dash.
    if (action->isSeparator()) {
      lines << indent + QStringLiteral("-");
    } else if (action->menu() != nullptr) {
      // A sub-menu item is listed without its identifier, so a wrong number on one would not show
      // up in these lists.
      lines << indent + QStringLiteral("> ") + action->text() + grey;
      Describe(*action->menu(), indent + QStringLiteral("  "), lines);
    } else {
      // The identifier is stored in the action's data; an action without data would be listed as
      // 0.
      lines << indent + QString::number(action->data().toInt()) + u' ' + action->text() + grey;
    }
  }
}

// A menu that was not built gives an empty list, so the comparison fails with a readable
// difference instead of reading through a null pointer.
QStringList Describe(const QMenu* menu) {
  QStringList lines;
  if (menu != nullptr) Describe(*menu, QString(), lines);
  return lines;
}

TEST_F(ConsoleMenusTest, ConsoleMenuHoldsItsEntriesSubMenusAndGreyedItems) {
  ConsoleMenus menus;
  AddConsoleSubMenu(menus);
  // Identifiers are 100 plus the index in the entry table. Separators and sub-menu items use up
  // numbers too, which explains the gaps: 101 is the first separator and 102 the host alarm
  // sub-menu. In the texts a double ampersand shows as one, while a single one marks the shortcut
  // letter.
  EXPECT_EQ(Describe(menus.hConsoleMenu.get()), (QStringList{
                                                    "100 View Cameras",
                                                    "-",
                                                    "> Generate / Stop Host Alarm",
                                                    "  123 Generate Host Alarm",
                                                    "  124 Override / Stop Host Alarm",
                                                    "-",
                                                    "104 Get Alarm List From DVR (grey)",
                                                    "105 Search && Retrieve Recorded Video (grey)",
                                                    "106 Play Local Video",
                                                    "-",
                                                    "108 Time Synchronization (grey)",
                                                    "-",
                                                    "> Diagnostics",
                                                    "  116 Reset All Parameters",
                                                    "  117 Show Current Version",
                                                    "  > Debug Menu",
                                                    "    119 Screen Mode Only (grey)",
                                                    "    120 Log File (grey)",
                                                    "    121 Popup Error Message (grey)",
                                                    "    122 Turn On Debug Mode",
                                                    "-",
                                                    "112 &Delete",
                                                    "113 Re&name",
                                                    "-",
                                                    "115 P&roperties",
                                                }));
  // The handles must point at the very menus inside the tree, not at copies. The positions count
  // separators, so Diagnostics, with six items and four separators before it, is at 10.
  EXPECT_EQ(menus.hConsoleDiagnosticsMenu, menus.hConsoleMenu->actions().at(10)->menu());
  EXPECT_EQ(menus.hConsoleDebugMenu, menus.hConsoleDiagnosticsMenu->actions().at(2)->menu());
  EXPECT_EQ(menus.hConsoleHostAlarmMenu, menus.hConsoleMenu->actions().at(2)->menu());
}

TEST_F(ConsoleMenusTest, AnchorsAreFoundByText) {
  ConsoleMenus menus;
  AddConsoleSubMenu(menus);
  // The table has two entries more than the 25 lines of the finished menu: 125 and 126 do not
  // appear in it.
  EXPECT_EQ(menus.ConsoleMenuItems.size(), 27u);
  EXPECT_EQ(menus.ConsoleMenuItems[26].ID, 126);
  EXPECT_EQ(menus.ConsoleMenuItems[26].Text, "CameraLiveView");
  // The expected values are table indexes, not identifiers: 23 belongs to the item with identifier
  // 123. Inserting an entry in a table moves the indexes after it, and this list has to follow.
  const std::vector<std::pair<std::int16_t, int>> anchors{{menus.iConsoleDebugMenu, 18},
                                                          {menus.iConsoleScreenModeOnly, 19},
                                                          {menus.iConsoleTurnOnDebugMode, 22},
                                                          {menus.iConsoleDiagnostics, 10},
                                                          {menus.iConsoleResetAllParameters, 16},
                                                          {menus.iConsoleHostAlarm, 2},
                                                          {menus.iConsoleGenerateHostAlarm, 23},
                                                          {menus.iConsoleProperties, 15},
                                                          {menus.iCameraHostAlarm, 2},
                                                          {menus.iCameraGenerateHostAlarm, 9},
                                                          {menus.iCameraProperties, 8},
                                                          {menus.iDeviceHostAlarm, 1},
                                                          {menus.iDeviceGenerateHostAlarm, 10},
                                                          {menus.iDeviceProperties, 9}};
  // The number in a failure message is the position in the list above, counted from zero.
  for (std::size_t n = 0; n < anchors.size(); ++n)
    EXPECT_EQ(anchors[n].first, anchors[n].second) << "anchor " << n;
}

// An identifier has a meaning only together with its menu: 104 is the recorded video search in a
// device menu but camera control in the camera menu, and 109 is the properties item in one and an
// alarm item in the other.
TEST_F(ConsoleMenusTest, DeviceAndCameraMenusGiveOneIdentifierDifferentTexts) {
  ConsoleMenus menus;
  AddConsoleSubMenu(menus);
  const QStringList device{"100 A&dministration\tF2",
                           "> Generate / Stop Host Alarm",
                           "  110 Generate Host Alarm",
                           "  111 Override / Stop Host Alarm",
                           "-",
                           "103 Get Alarm List From DVR",
                           "104 Search && Retrieve Recorded Video",
                           "105 Play Local Video",
                           "-",
                           "107 Camera Control",
                           "-",
                           "109 P&roperties"};
  EXPECT_EQ(Describe(menus.hDeviceMenu[0].get()), device);
  EXPECT_EQ(Describe(menus.hDeviceMenu[1].get()), device);
  // The two device menus read alike but must be separate objects, each with its own host alarm
  // sub-menu.
  EXPECT_NE(menus.hDeviceMenu[0].get(), menus.hDeviceMenu[1].get());
  EXPECT_NE(menus.hDeviceHostAlarmMenu[0], menus.hDeviceHostAlarmMenu[1]);
  EXPECT_EQ(Describe(menus.hCameraMenu.get()),
            (QStringList{"100 View Camera", "-", "> Generate / Stop Host Alarm", "  109 Generate Host Alarm",
                         "  110 Override / Stop Host Alarm", "-", "104 Camera Control", "-",
                         "106 Get Alarm List From DVR", "-", "108 P&roperties"}));
}

TEST_F(ConsoleMenusTest, RecordRatesLoadWithTheMenus) {
  ConsoleMenus menus;
  AddConsoleSubMenu(menus);
  // The first index selects the rate and the second the video standard, 0 for PAL and 1 for NTSC.
  // Checking the first and a far entry shows that both dimensions are filled.
  EXPECT_EQ(menus.RecordRates[0][0], "0.8 ips PAL");
  EXPECT_EQ(menus.RecordRates[6][1], "120 ips NTSC");
}

TEST_F(ConsoleMenusTest, FailureKeepsTheMenusBuiltSoFarAndIsLogged) {
  ConsoleMenus menus;
  AddConsoleSubMenu(menus);
  // Entries 0 to 2 remain, but entry 2 is the host alarm sub-menu, whose own items are entries 9
  // and 10. The camera menu therefore ends after its first item and separator.
  // CreateActionPopupMenu must work from the tables as they stand, since reloading them would undo
  // this cut.
  menus.CameraMenuItems.resize(3);  // the camera menu runs out of entries
  CreateActionPopupMenu(menus);
  EXPECT_EQ(Describe(menus.hConsoleMenu.get()).size(), 25);
  EXPECT_EQ(Describe(menus.hDeviceMenu[1].get()).size(), 12);
  // The full camera menu of the first build had eleven lines, so two lines show that it was
  // replaced and not left over.
  EXPECT_EQ(Describe(menus.hCameraMenu.get()), (QStringList{"100 View Camera", "-"}));
  const QStringList log = mainLogLines();
  // A single line also proves that the complete build before it logged nothing.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("??? modAll, CreateActionPopupMenu() ??? ERROR, Line: "))
      << log[0].toStdString();
}

TEST_F(ConsoleMenusTest, RebuildingReplacesTheSharedMenus) {
  ConsoleMenus& shared = SharedConsoleMenus();
  AddConsoleSubMenu(shared);
  // The debug menu lies two levels below the top menu, so its QPointer turning null shows that the
  // whole branch was destroyed. Plain pointers taken from the handles are equally dead after a
  // rebuild and must be fetched again.
  QPointer<QMenu> first = shared.hConsoleDebugMenu;
  AddConsoleSubMenu(shared);
  EXPECT_TRUE(first.isNull());  // the earlier tree went with its top menu
  EXPECT_EQ(Describe(shared.hConsoleMenu.get()).size(), 25);
}

}  // namespace
}  // namespace vistrand
