#pragma once
// How the process's heap treats memory it is given back.

namespace platform {

// Keeps freed memory in the process instead of handing it back to the system at once. Loading a
// song builds and frees tens of megabytes of notes and tiles; with the C library's defaults large
// blocks are unmapped on free and the heap top trimmed, so every load pays for the kernel to map
// and zero fresh pages (about half of a 100k-note build). Memory above the kept amount is still
// returned. Threads share two heaps rather than one each. Called once by the engine; further
// calls do nothing.
void KeepFreedMemory();

// Hands the memory every thread's heap holds free back to the system: for the end of large work
// on other threads (a song import's rendering), whose heaps would otherwise keep their peak.
void ReturnFreedMemory();

}  // namespace platform
