// One include of another layer's header, named by the build: it compiles only where the
// target links the layer that holds the header.
#include KX_LAYER_HEADER
