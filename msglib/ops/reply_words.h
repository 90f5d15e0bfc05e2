// One reply-status word per atom (atoms that share a handler share the first one's), and the
// completion callback that writes it.
#pragma once
#include "msglib/net/ipxdrv.h"
#include "msglib/mltypes.h"

inline u32 g_mlReplyWords[ML_ATOM_COUNT] = {};

template <u8 Atom>
u32 MLStoreReplyWord(u32 status, IPX_REQUEST_BLOCK*)
{
    g_mlReplyWords[Atom] = status;
    return 0;
}

// The word and completion of an atom, as the engine's rows take them.
#define ML_REPLY_WORD(atom) &g_mlReplyWords[atom], MLStoreReplyWord<atom>
