/*
 * Gives the whole process one DatabaseState, built at first use.
 */
#include "foundation/database/DatabaseState.h"

namespace vistrand {

DatabaseState& Database() {
  static DatabaseState state;
  return state;
}

}  // namespace vistrand
