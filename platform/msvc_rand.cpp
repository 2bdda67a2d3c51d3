/*
 * Steps the generator; unsigned arithmetic wraps modulo 2^32, results span 0..32767.
 */
#include "platform/msvc_rand.h"

int MsvcRand::Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
}
