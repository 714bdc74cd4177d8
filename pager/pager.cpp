// pager: being written.
