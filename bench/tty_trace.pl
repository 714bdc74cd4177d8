#!/usr/bin/perl
# Reads the strace log of one run (strace -f -ttt -y -xx -s N -e trace=execve,write) and prints
# "startup MS" (the last exec before the first write to a terminal, to that write), "frame MS"
# (the same exec to the first write that is not the terminal's set-up) and "clear BYTES" for
# each write that clears the whole screen.
use strict;
use warnings;

sub unhex { my ($s) = @_; $s =~ s/\\x([0-9a-f]{2})/chr hex $1/ge; return $s; }

my ($exec, $first, $frame);
my @clears;
while (my $line = <>) {
    my ($ts, $call) = $line =~ /^\d+\s+(\d+\.\d+)\s+(.*)$/ or next;
    if ($call =~ /^execve\(.*\)\s*=\s*0\s*$/) {
        $exec = $ts unless defined $first;
        next;
    }
    my ($path, $hex, $written) = $call =~ /^write\(\d+<((?:\\x[0-9a-f]{2})*)>, "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, \d+\)\s*=\s*(\d+)/
        or next;
    next unless unhex($path) =~ m{^/dev/(?:tty|pts/\d+)$};
    $first //= $ts;
    my $bytes = unhex($hex);
    # Entering or leaving the alternate screen is the terminal's set-up, not one of the program's clears.
    next if $bytes =~ /\e\[\?1049[hl]/;
    $frame //= $ts;

    # A whole-screen erase: ED 2, or ED 0 from the home position (SGR between them allowed).
    my $erase = $bytes =~ /\e\[2J/ || $bytes =~ /\e\[(?:1?;?1?)H(?:\e\[[0-9;:]*m)*\e\[0?J/;
    my $eraseEnd = $erase ? $+[0] : 0;
    (my $text = $bytes) =~ s/\e\[[0-?]*[ -\/]*[@-~]//g;      # control sequences
    $text =~ s/\e\][^\a\e]*(?:\a|\e\\)//g;                   # operating-system commands
    $text =~ s/\e[ -\/]*[0-~]//g;                            # other escapes
    $text =~ s/[\r\n\b\a]//g;
    my $blanks = ($text =~ tr/ //);
    if ($text =~ /^ *$/ && ($erase || $blanks >= 1000)) {
        push @clears, $written;     # a frame that only clears: all of it
    } elsif ($erase) {
        push @clears, $eraseEnd;    # a clear sent with what follows it: the bytes up to the erase
    }
}
printf "startup %.2f\n", 1000 * ($first - $exec) if defined $exec && defined $first;
printf "frame %.2f\n", 1000 * ($frame - $exec) if defined $exec && defined $frame;
print "clear $_\n" for @clears;
