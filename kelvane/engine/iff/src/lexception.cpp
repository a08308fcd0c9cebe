/*
 * Gives the exceptions an out-of-line destructor and text for their code.
 */
#include "kelvane/iff/liff.h"

namespace Kelvane_lib {

lException::~lException() = default;

const char* lIFFException::GetText() const { return lIFF_ErrorText(m_iCode); }

} // namespace Kelvane_lib
