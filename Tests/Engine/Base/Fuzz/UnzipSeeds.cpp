// Seeds of the group-archive target, made by Python's zipfile and the zip program: stored and
// deflated entries, an entry with a data descriptor, a directory entry, two entries of one name
// and comments.
//   UnzipSeeds <dir>

#include <cstdio>
#include <cstdlib>
#include <string>

static const char *_strScript = R"PY(
import subprocess, sys, warnings, zipfile
warnings.simplefilter('ignore')   # two entries of one name are meant
out = sys.argv[1]

text = b''.join(b'%d ' % (i * 7919 % 1000) for i in range(800))

with zipfile.ZipFile(out + '/stored.gro', 'w') as z:
    z.writestr('Stored.txt', 'stored text', compress_type=zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('Dir/'), '')
    z.writestr('Dir/Empty.txt', '')
with zipfile.ZipFile(out + '/deflated.gro', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('Deflated.bin', text)
    z.writestr('Sub/Small.txt', 'small')
# the zip program writing into a pipe follows each entry's data with a descriptor
piped = subprocess.run(['zip', '-q', '-', '-'], input=text[:1500], stdout=subprocess.PIPE, check=True)
open(out + '/descriptors.gro', 'wb').write(piped.stdout)
with zipfile.ZipFile(out + '/duplicates.gro', 'w') as z:
    z.writestr('Twice.txt', 'first')
    z.writestr('Twice.txt', 'second', compress_type=zipfile.ZIP_DEFLATED)
with zipfile.ZipFile(out + '/comments.gro', 'w', zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo('Commented.txt')
    info.comment = b'entry comment'
    z.writestr(info, text[:300])
    z.comment = b'archive comment ' * 8
)PY";

int main(int argc, char *argv[])
{
  if (argc != 2) {
    fprintf(stderr, "usage: UnzipSeeds <dir>\n");
    return 2;
  }
  std::string strCommand = std::string("python3 - '") + argv[1] + "'";
  FILE *fPython = popen(strCommand.c_str(), "w");
  if (fPython == NULL) {
    perror("python3");
    return 1;
  }
  fputs(_strScript, fPython);
  int iStatus = pclose(fPython);
  return iStatus == 0 ? 0 : 1;
}
