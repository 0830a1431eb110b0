// Application root (theme, language, splash, shell) comes with the interface.
