// A lower library's object that calls a function only a library above it defines: its link check
// must fail to link.
int AboveCall();

int BelowCall() { return AboveCall() + 1; }
