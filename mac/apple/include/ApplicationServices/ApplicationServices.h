/* ApplicationServices, the umbrella through which a Mac program reaches Core Graphics: of it,
   mac/ uses Core Graphics alone. */
#ifndef VANTOREL_APPLE_APPLICATION_SERVICES_H
#define VANTOREL_APPLE_APPLICATION_SERVICES_H

#include <CoreGraphics/CoreGraphics.h>

#endif
