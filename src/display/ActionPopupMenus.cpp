#include "display/ActionPopupMenus.h"

#include <QStringList>
#include <initializer_list>

#include "display/PopupMenu.h"
#include "foundation/FailureTrap.h"

namespace vistrand {
namespace {

const QString kSeparator = QStringLiteral("-");
const QString kHostAlarm = QStringLiteral("Generate / Stop Host Alarm");
const QString kGenerateHostAlarm = QStringLiteral("Generate Host Alarm");
const QString kProperties = QStringLiteral("P&roperties");

// Console items that stay enabled; any other is greyed.
const QStringList& EnabledTexts() {
  static const QStringList texts{QStringLiteral("View Cameras"),
                                 QStringLiteral("Reset All Parameters"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Live Video"),
                                 QStringLiteral("Recorded Video Information"),
                                 QStringLiteral("Get Alarm Information"),
                                 QStringLiteral("Alarm Properties"),
                                 QStringLiteral("Play Local Video"),
                                 QStringLiteral("Generate Host Alarm"),
                                 QStringLiteral("Generate / Stop Host Alarm"),
                                 QStringLiteral("Time Zone"),
                                 QStringLiteral("P&roperties"),
                                 QStringLiteral("Debug Menu"),
                                 QStringLiteral("Diagnostics"),
                                 QStringLiteral("Re&name"),
                                 QStringLiteral("&Delete")};
  return texts;
}

std::vector<UDTMenuItem> MakeTable(std::initializer_list<const char*> texts) {
  std::vector<UDTMenuItem> table;
  for (const char* text : texts)
    table.push_back({static_cast<std::int32_t>(100 + table.size()), QString::fromUtf8(text)});
  return table;
}

// The anchor of `text` in `table`, noted like the builder notes it while filling.
void NoteAnchor(const std::vector<UDTMenuItem>& table, const QString& text, std::int16_t& anchor) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].Text == text) anchor = static_cast<std::int16_t>(i);
}

const UDTMenuItem& Entry(const std::vector<UDTMenuItem>& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) Raise(QStringLiteral("Subscript out of range"));
  return table[static_cast<std::size_t>(index)];
}

QMenu& Existing(QMenu* menu) {
  if (menu == nullptr) Raise(QStringLiteral("Object variable or With block variable not set"));
  return *menu;
}

void FillMenuTables(ConsoleMenus& m) {
  m.ConsoleMenuItems = MakeTable({"View Cameras",
                                  "-",
                                  "Generate / Stop Host Alarm",
                                  "-",
                                  "Get Alarm List From DVR",
                                  "Search && Retrieve Recorded Video",
                                  "Play Local Video",
                                  "-",
                                  "Time Synchronization",
                                  "-",
                                  "Diagnostics",
                                  "-",
                                  "&Delete",
                                  "Re&name",
                                  "-",
                                  "P&roperties",
                                  "Reset All Parameters",
                                  "Show Current Version",
                                  "Debug Menu",
                                  "Screen Mode Only",
                                  "Log File",
                                  "Popup Error Message",
                                  "Turn On Debug Mode",
                                  "Generate Host Alarm",
                                  "Override / Stop Host Alarm",
                                  "Get Alarm Video From DVR",
                                  "CameraLiveView"});
  NoteAnchor(m.ConsoleMenuItems, QStringLiteral("Debug Menu"), m.iConsoleDebugMenu);
  NoteAnchor(m.ConsoleMenuItems, QStringLiteral("Screen Mode Only"), m.iConsoleScreenModeOnly);
  NoteAnchor(m.ConsoleMenuItems, QStringLiteral("Turn On Debug Mode"), m.iConsoleTurnOnDebugMode);
  NoteAnchor(m.ConsoleMenuItems, QStringLiteral("Diagnostics"), m.iConsoleDiagnostics);
  NoteAnchor(m.ConsoleMenuItems, QStringLiteral("Reset All Parameters"), m.iConsoleResetAllParameters);
  NoteAnchor(m.ConsoleMenuItems, kHostAlarm, m.iConsoleHostAlarm);
  NoteAnchor(m.ConsoleMenuItems, kGenerateHostAlarm, m.iConsoleGenerateHostAlarm);
  NoteAnchor(m.ConsoleMenuItems, kProperties, m.iConsoleProperties);

  m.CameraMenuItems = MakeTable({"View Camera", "-", "Generate / Stop Host Alarm", "-", "Camera Control", "-",
                                 "Get Alarm List From DVR", "-", "P&roperties", "Generate Host Alarm",
                                 "Override / Stop Host Alarm"});
  NoteAnchor(m.CameraMenuItems, kHostAlarm, m.iCameraHostAlarm);
  NoteAnchor(m.CameraMenuItems, kGenerateHostAlarm, m.iCameraGenerateHostAlarm);
  NoteAnchor(m.CameraMenuItems, kProperties, m.iCameraProperties);

  m.DeviceMenuItems =
      MakeTable({"A&dministration\tF2", "Generate / Stop Host Alarm", "-", "Get Alarm List From DVR",
                 "Search && Retrieve Recorded Video", "Play Local Video", "-", "Camera Control", "-",
                 "P&roperties", "Generate Host Alarm", "Override / Stop Host Alarm"});
  NoteAnchor(m.DeviceMenuItems, kHostAlarm, m.iDeviceHostAlarm);
  NoteAnchor(m.DeviceMenuItems, kGenerateHostAlarm, m.iDeviceGenerateHostAlarm);
  NoteAnchor(m.DeviceMenuItems, kProperties, m.iDeviceProperties);
}

// The entries from `first` to `last` of `table`, each at (index - first) of `subMenu`.
void FillSubMenu(QMenu& subMenu, const std::vector<UDTMenuItem>& table, int first, int last,
                 int skipped = -1) {
  for (int k = first; k <= last; ++k) {
    if (k == skipped) continue;
    const UDTMenuItem& item = Entry(table, k);
    PopupMenu::InsertItem(subMenu, k - first, item.ID, item.Text);
  }
}

void BuildConsoleMenu(ConsoleMenus& m) {
  const auto& table = m.ConsoleMenuItems;
  m.hConsoleDiagnosticsMenu = m.hConsoleHostAlarmMenu = m.hConsoleDebugMenu = nullptr;
  m.hConsoleMenu = PopupMenu::Create();
  QMenu& console = *m.hConsoleMenu;
  for (int i = 0; i <= m.iConsoleScreenModeOnly; ++i) {
    const UDTMenuItem& item = Entry(table, i);
    if (item.Text == kSeparator) {
      PopupMenu::InsertSeparator(console, i);
      continue;
    }
    if (i == m.iConsoleDiagnostics) {
      m.hConsoleDiagnosticsMenu = PopupMenu::CreateSubMenu(console);
      FillSubMenu(*m.hConsoleDiagnosticsMenu, table, m.iConsoleResetAllParameters,
                  m.iConsoleResetAllParameters + 2, m.iConsoleDebugMenu);
      PopupMenu::InsertSubMenu(console, i, *m.hConsoleDiagnosticsMenu, item.Text);
    } else if (i == m.iConsoleHostAlarm) {
      m.hConsoleHostAlarmMenu = PopupMenu::CreateSubMenu(console);
      FillSubMenu(*m.hConsoleHostAlarmMenu, table, m.iConsoleGenerateHostAlarm,
                  m.iConsoleGenerateHostAlarm + 1);
      PopupMenu::InsertSubMenu(console, i, *m.hConsoleHostAlarmMenu, item.Text);
    } else if (i == m.iConsoleDebugMenu) {
      m.hConsoleDebugMenu = PopupMenu::CreateSubMenu(console);
      FillSubMenu(*m.hConsoleDebugMenu, table, m.iConsoleScreenModeOnly, m.iConsoleScreenModeOnly + 3);
      for (int k = m.iConsoleScreenModeOnly; k <= m.iConsoleScreenModeOnly + 3; ++k)
        if (k != m.iConsoleTurnOnDebugMode)
          PopupMenu::GreyItem(*m.hConsoleDebugMenu, k - m.iConsoleScreenModeOnly);
      PopupMenu::InsertSubMenu(Existing(m.hConsoleDiagnosticsMenu), i, *m.hConsoleDebugMenu, item.Text);
    } else if (i <= m.iConsoleProperties) {
      PopupMenu::InsertItem(console, i, item.ID, item.Text);
    } else {
      continue;  // past the properties entry nothing is placed
    }
    if (!EnabledTexts().contains(item.Text)) PopupMenu::GreyItem(console, i);
  }
}

// A device or camera menu: separators and plain items at their positions, the
// host-alarm entry as a sub-menu of the two host-alarm commands.
void BuildItemMenu(const std::vector<UDTMenuItem>& table, int hostAlarm, int generateHostAlarm,
                   int properties, std::unique_ptr<QMenu>& target, QMenu*& hostAlarmMenu) {
  hostAlarmMenu = nullptr;
  target = PopupMenu::Create();
  QMenu* menu = target.get();
  for (int i = 0; i <= properties; ++i) {
    const UDTMenuItem& item = Entry(table, i);
    if (item.Text == kSeparator) {
      PopupMenu::InsertSeparator(*menu, i);
    } else if (i == hostAlarm) {
      hostAlarmMenu = PopupMenu::CreateSubMenu(*menu);
      FillSubMenu(*hostAlarmMenu, table, generateHostAlarm, generateHostAlarm + 1);
      PopupMenu::InsertSubMenu(*menu, i, *hostAlarmMenu, item.Text);
    } else {
      PopupMenu::InsertItem(*menu, i, item.ID, item.Text);
    }
  }
}

}  // namespace

void CreateActionPopupMenu(ConsoleMenus& m) {
  Trap(QStringLiteral("modAll, CreateActionPopupMenu"), [&] {
    BuildConsoleMenu(m);
    for (int n = 0; n < 2; ++n)
      BuildItemMenu(m.DeviceMenuItems, m.iDeviceHostAlarm, m.iDeviceGenerateHostAlarm, m.iDeviceProperties,
                    m.hDeviceMenu[n], m.hDeviceHostAlarmMenu[n]);
    BuildItemMenu(m.CameraMenuItems, m.iCameraHostAlarm, m.iCameraGenerateHostAlarm, m.iCameraProperties,
                  m.hCameraMenu, m.hCameraHostAlarmMenu);
  });
}

void AddConsoleSubMenu(ConsoleMenus& m) {
  Trap(QStringLiteral("modAll, AddConsoleSubMenu"), [&] {
    FillMenuTables(m);
    CreateActionPopupMenu(m);
    GetRecordRate(m.RecordRates);
  });
}

}  // namespace vistrand
