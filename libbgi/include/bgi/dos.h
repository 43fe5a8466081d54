/* dos.h - what DOS graphics programs take from it: delay() (graphics.h's),
 * sleep() (the C library's own, declared here as the DOS compilers did) and
 * the PC speaker, which stays silent here.
 */
#ifndef BGI_DOS_H
#define BGI_DOS_H

#include "graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

void sound(unsigned frequency);          /* does nothing: there is no PC speaker */
void nosound(void);                      /* does nothing */
unsigned int sleep(unsigned int seconds);  /* waits that many seconds */

#ifdef __cplusplus
}
#endif

#endif /* BGI_DOS_H */
