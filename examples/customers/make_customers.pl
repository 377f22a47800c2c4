# Turns customers.csv (number,name,city) into the record images `zephon isam load` reads: the
# number (32 bits, little-endian), the name (20 bytes and a zero), the city (8 bytes and a zero).
while (<>) {
    chomp;
    next if /^\s*$/;
    my ($number, $name, $city) = split /,/;
    print pack("l<", $number), pack("A20", $name), "\0", pack("A8", $city), "\0";
}
