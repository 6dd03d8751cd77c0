/* One word of text, copied with the case's other files into its working directory. */
no
