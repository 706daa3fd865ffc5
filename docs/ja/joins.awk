# Joins a text line that ends in a Japanese character to the text line after it
# with \c (keeping a break point \:), so that no blank comes between two sentences:
# the sources keep one sentence a line. Lines inside .nf blocks stay as they are.
# Runs after breaks.sed, with LC_ALL=C, on the UTF-8 bytes.
function ends_japanese(line) { return line ~ /[\340-\357][\200-\277][\200-\277]$/ }
function is_request(line) { return line ~ /^[.\047]/ }
NR > 1 {
    if (!held_nofill && !is_request(held) && ends_japanese(held) && !is_request($0))
        print held "\\:\\c"
    else
        print held
}
{
    if ($0 ~ /^\.nf/) nofill = 1
    if ($0 ~ /^\.fi/) nofill = 0
    held = $0
    held_nofill = nofill
}
END { if (NR > 0) print held }
