// A libXft.so.2 that loads but has none of Xft's functions.
extern "C" {
int orvanta_not_xft = 0;
}
