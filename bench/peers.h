// The nearest operation of each peer library for a case, on the same plain
// sources as the kernels. Every run makes its result in fresh memory (as a
// method gets its result from newPicture), writes it and frees it. An empty
// run: the library has no operation near enough.
#pragma once

#include <functional>

#include "case_list.h"
#include "kernel_pictures.h"

namespace vok::bench {

struct Peer {
    const char *operation = "";  // what is called, e.g. "resize INTER_LINEAR"
    std::function<void()> run;
};

Peer PixmanPeer(const CaseInfo &info, const SourcePictures &sources);
// Call cv::setNumThreads(1) first (OpenCvSingleThread).
Peer OpenCvPeer(const CaseInfo &info, const SourcePictures &sources);
void OpenCvSingleThread();

}  // namespace vok::bench
