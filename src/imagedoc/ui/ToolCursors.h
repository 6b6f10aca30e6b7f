#pragma once
// The image views' mouse-tool cursors, drawn in code: a fine cross whose centre is the
// hot spot, so every tool points at one pixel, and beside it a small picture of what the
// tool makes. The two pointing tools keep the system's hand shapes.

#include <cstdint>

#include <QCursor>

// The cursor of a cursor resource (the tools' numbers, commands.h); a plain cross for a
// number no tool has. Each call draws it: a view keeps the ones it uses.
QCursor toolCursor(int32_t resource);
