#pragma once

#include <cstdint>

namespace vistrand {

class CameraButtons;
class DisplayForm;
class DisplayLayout;
struct LayoutMembers;

// The camera sequence: steps through the cameras at the operator's delay, one,
// four or nine at a time, by moving their panes into the video area.
class CameraSequence {
 public:
  CameraSequence(DisplayForm& form, LayoutMembers& members, DisplayLayout& layout, CameraButtons& buttons);

  void cmdSequence_Click();
  void cmdPauseSeq_Click();
  void TimerSequence_Timer();
  // One step of the sequence.
  void LiveVideoSequence();

 private:
  void StepOnePane(std::int16_t b);
  void StepFourPanes(std::int16_t b);
  void StepNinePanes(std::int16_t b);

  DisplayForm& form_;
  LayoutMembers& m_;
  DisplayLayout& layout_;
  CameraButtons& buttons_;
};

}  // namespace vistrand
