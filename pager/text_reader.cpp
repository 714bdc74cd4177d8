// text_reader: being written.
