// line_index: being written.
