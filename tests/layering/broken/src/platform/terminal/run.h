// A host header, as the checker should refuse it from the game.
#pragma once
