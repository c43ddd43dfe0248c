// The two entries of a split module, of which the export list misspells the second.
#if defined(_WIN32)
#define KX_EXPORT
#else
#define KX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" KX_EXPORT int getModuleProperties(int /*index*/, void* /*properties*/) { return 0; }
extern "C" KX_EXPORT void* makeModule(int /*index*/, int /*kind*/, void* /*callback*/,
                                      unsigned /*hostData*/) {
    return nullptr;
}
