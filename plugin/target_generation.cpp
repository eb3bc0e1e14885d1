/*
 * Gives TargetGeneration its one definition, a view that copies no text.
 */
#include "base/target_generation.h"

namespace vx {

const std::string_view TargetGeneration = VANTRIX_TARGET_GENERATION;

}  // namespace vx
