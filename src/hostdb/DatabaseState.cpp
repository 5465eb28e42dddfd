#include "hostdb/DatabaseState.h"

namespace vistrand {

DatabaseState& Database() {
  static DatabaseState state;
  return state;
}

}  // namespace vistrand
