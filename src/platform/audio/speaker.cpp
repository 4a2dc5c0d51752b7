// PLACEHOLDER: the speaker host goes here.
