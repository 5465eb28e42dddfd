#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <vector>

#include "display/DisplayWindowParts.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;

namespace vistrand {

// The controls of the display window as it is designed: menu bar, toolbar,
// camera buttons, pane selector, camera sequence frame, the DVR control and
// the status box, at their designer positions (twips). The controls are
// children of the window; the form only creates and places them.
class DisplayForm : public QObject {
  Q_OBJECT

 public:
  // Designer geometry, twips.
  static constexpr int kDesignWidth = 9720;
  static constexpr int kDesignHeight = 8700;
  static constexpr int kCameraButtonLeft = 75;
  static constexpr int kCameraButtonTop = 640;
  static constexpr int kCameraButtonWidth = 350;
  static constexpr int kCameraButtonHeight = 300;
  static constexpr int kCameraColumnStep = 450;
  static constexpr int kCameraRowStep = 405;
  static constexpr int kCamerasPerRow = 8;

  explicit DisplayForm(const DisplayWindowParts& parts);
  ~DisplayForm() override;

  QWidget& form;
  DisplayWindowBase& window;
  const QString& IdParent;
  const QString& DVRName;

  // The window's inside below the menu bar; every control sits in it.
  QWidget* client = nullptr;

  QMenuBar* menuBar = nullptr;
  QMenu* mnuFile = nullptr;
  QAction* mnuExit = nullptr;
  QAction* mnuConsole = nullptr;
  QMenu* mnuSettings = nullptr;
  QMenu* mnuPlayerSize = nullptr;
  QAction* mnuSmall = nullptr;
  QAction* mnuMedium = nullptr;
  QAction* mnuLarge = nullptr;
  QMenu* mnuExPort = nullptr;
  QMenu* mnuHelp = nullptr;

  // Toolbar buttons carry their key ("Zoom In", "Zoom Out") as their data.
  QToolBar* Toolbar1 = nullptr;
  QAction* ToolbarButton(int oneBasedIndex) const;

  // The camera button array; button 0 always exists, unloaded buttons are empty slots.
  std::vector<QPushButton*> cmdCamera;
  // A loaded camera button; a button that is not loaded raises a Failure.
  QPushButton& CameraButton(int i) const;
  bool CameraButtonLoaded(int i) const;
  int CameraButtonCount() const;
  QPushButton* cmdAdmForm = nullptr;

  QGroupBox* fraPane = nullptr;
  std::array<QPushButton*, 4> cmdPane{};

  QGroupBox* fraSequence = nullptr;
  QPushButton* cmdSequence = nullptr;
  QPushButton* cmdPauseSeq = nullptr;
  QLabel* lblDelay = nullptr;
  QLineEdit* txtDelay = nullptr;
  QTimer TimerSequence;

  // Playback controls, hidden in this layout.
  QGroupBox* FrameButtons = nullptr;
  QPushButton* cmdPlay = nullptr;
  QPushButton* cmdStop = nullptr;
  QLabel* lblStartTime = nullptr;
  QLineEdit* txtStartTime = nullptr;
  QLabel* lblEndTime = nullptr;
  QLineEdit* txtEndTime = nullptr;

  TarsenApi& TarsenAPI1;
  QPlainTextEdit& txtStatus;

  // Loads camera button i (1 and above; button 0 always exists; loading a
  // loaded button raises a Failure) or unloads it.
  void LoadCameraButton(int i);
  void UnloadCameraButton(int i);

  // The window's outer position and size, twips.
  int FormLeft() const;
  int FormTop() const;
  int FormWidth() const;
  int FormHeight() const;
  // Fixes the window at this size (a single border: the user cannot resize it).
  void SetFormSize(int widthTwips, int heightTwips);

 signals:
  void CameraClicked(int index);

 private:
  void BuildMenuBar();
  void BuildToolbar();
  void BuildPaneFrame();
  void BuildSequenceFrame();
  void BuildPlaybackControls();
  void ConnectCameraButton(int i);
};

}  // namespace vistrand
