// What the module needs of the layers not built yet: the 2-D batch. Each function names the layer
// that takes it over.
#include "lrenderpc_state.h"

namespace Kelvane_lib {

namespace lRenderPC_Private {

// 2-D batch: nothing is batched yet, so there is nothing to flush.
void FlushBatch() {}

} // namespace lRenderPC_Private

} // namespace Kelvane_lib
