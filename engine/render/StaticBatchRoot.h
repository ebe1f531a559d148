#pragma once
#include "engine/core/Component.h"

namespace iw {

// Merges the mesh renderers under this object that look alike into one mesh each, when it
// starts (or when combine is called): scenery that never moves or switches off costs one draw
// per look instead of one per part. The parts' own renderers are switched off; moving or
// toggling a part after that changes nothing on screen.
class StaticBatchRoot : public Component {
public:
    // Returns how many renderers were merged.
    int combine();
    int batchCount() const { return batches_; }

protected:
    void start() override { combine(); }

private:
    int batches_ = 0;
};

} // namespace iw
