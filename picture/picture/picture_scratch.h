// Scratch stores a picture takes for a while from the scratch manager.
#pragma once

class PIX_STORE;
class SCRATCH_MANAGER;

// Closes a store the scratch manager handed out, gives it back and deletes
// it with its file (and the journal a failed commit may have left).
void discardScratchStore(SCRATCH_MANAGER *manager, PIX_STORE *store);
