// PLACEHOLDER: the terminal host goes here.
