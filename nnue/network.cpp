#include "nnue/network.h"

// The block itself lives in nnue/network_blob.S (read-only data, 64-byte
// aligned); this only gives it its typed name. Binding a reference to an
// object with static storage is a constant initialisation, so the name is
// usable from any static initialiser.
const NetworkParameters& network_parameters = quillfen_network_blob;
