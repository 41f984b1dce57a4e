// Identical-file detection: the step after a file has been read successfully.
#pragma once

class RingBuffer;
struct SearchState;

// Excludes the buffer's file as a copy when its whole content hash was seen before (removing it
// from the end of the file list); otherwise records the hash and adds its windows to the search's
// window index.
void finishFile(SearchState& state, RingBuffer& buffer);
