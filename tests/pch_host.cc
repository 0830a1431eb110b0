// SPDX-License-Identifier: GPL-3.0-or-later
// The program that makes the tests' precompiled header (with VX_PCH): it
// only has to be built with exactly the tests' flags. Never run.
int vxPchHost() { return 0; }
