/* Besides NS and Apple, the names GNUstep reads from an application's defaults as its own
   configuration (GSBackend, GSTheme, ...; its time zone), which a stored setting must not
   replace. Force-included into mac/'s sources in the Linux build (registry.m reads it). */
#ifndef VANTOREL_GNUSTEP_TOOLKIT_SETTINGS_H
#define VANTOREL_GNUSTEP_TOOLKIT_SETTINGS_H

#define TOOLKIT_SETTING_PREFIXES @"Apple", @"NS", @"GS", @"Local Time Zone"

#endif
