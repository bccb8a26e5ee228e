// Placeholder: the IE5 stand-in layer is built in its own change.
