#pragma once

#include <string>

class INode;

// A compact, order-independent text of a tree for comparing parse results:
// i42, 'bytes' (non-printable bytes as \xNN), [a,b], {key:value,...} with keys sorted.
std::string DumpTree(const INode& node);

// Walks every node and checks what must hold of any parse result: the parsed length is
// positive, a byte string owns m_nLen bytes plus a NUL, children are non-null. Reads every
// byte, so a bad length or a freed buffer shows up under the sanitizers. Returns the number
// of nodes, or -1 after reporting a broken invariant as a test failure.
long CheckTree(const INode& node);
