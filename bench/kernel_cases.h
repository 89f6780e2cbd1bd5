// The kernel of every case: the row routine alone, on pictures already made
// (as if locked) and result memory already touched, called on plain
// RowLayout buffers with no host and no progress handler. Shared by vok_bench
// and the portable timing harness (kernel_timing.cpp), so both time the same
// code. Portable to the Windows build.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "case_list.h"
#include "kernel_pictures.h"

namespace vok::bench {

// Where a kernel's code comes from.
enum class KernelOrigin {
    PlugIn,   // the plug-in's own row routine, compiled in from its sources
    StandIn,  // the plug-in keeps its row routine private: see standin_rows.h
    Host,     // the host's own row routine: its depth conversion (picture_convert.h)
    None,     // no row routine does the work
};

struct Kernel {
    KernelOrigin origin = KernelOrigin::None;
    std::function<void()> run;  // empty for None
};

// Every picture the kernels of one source side need, made once.
class KernelSet {
public:
    explicit KernelSet(int32_t size);
    ~KernelSet();

    int32_t size() const { return size_; }
    Kernel For(const CaseInfo &info);
    // memcpy of the case's result bytes (ResultBytes) into its kernel's
    // result memory, from the memory of the source the kernel reads where that
    // holds as many bytes (else from a buffer of the set's own): the same
    // memory, alignment and pages as the kernel's, so that timed alternately
    // with the kernel it meets the cache as the kernel leaves it. For every
    // case, also those without a kernel.
    std::function<void()> Copy(const CaseInfo &info);
    // The sources the kernels read, for the peers to read as well.
    const SourcePictures &sources() const;

private:
    struct Buffers;
    int32_t size_;
    std::unique_ptr<Buffers> buffers_;
};

// "plug-in", "stand-in" or "none".
const char *OriginName(KernelOrigin origin);

}  // namespace vok::bench
