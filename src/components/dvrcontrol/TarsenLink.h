#pragma once

namespace vistrand {

// The control's TCP link to one DVR (being written).
class TarsenLink {};

}  // namespace vistrand
