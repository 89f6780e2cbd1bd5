#include "tone_filter.h"

#include "vok/pixels/result.h"

namespace vok::effects {

bool BeginToneFilter(VokPicture src, ToneFilterPictures *pictures) {
    if (!pixels::LockPicture(src, &pictures->source)) return false;
    const uint32_t depth = pictures->source.header->biBitCount;
    const bool usable =
        (depth == 32 || depth == 24) && pixels::LockedRows(pictures->source, &pictures->sourceRows);
    if (!usable) {
        pixels::UnlockPicture(&pictures->source);
        return false;
    }
    // A result that cannot be locked, or whose rows do not match the source,
    // has been released again by CreateLockedResult: nil rather than writes
    // into memory that was never checked.
    if (!pixels::CreateLockedResult(pictures->sourceRows.width, pictures->sourceRows.height, depth,
                                    &pictures->result, &pictures->resultRows)) {
        pixels::UnlockPicture(&pictures->source);
        return false;
    }
    return true;
}

VokPicture FinishToneFilter(ToneFilterPictures *pictures, const pixels::ProgressSink &sink) {
    pixels::UnlockPicture(&pictures->source);
    return pixels::FinishLockedResult(&pictures->result, pictures->sourceRows.height, sink);
}

}  // namespace vok::effects
