"""tools/web-libs.sh --sources: the deb-src lines that the page's libraries
are fetched through, from apt configurations of the kinds that Debian
machines have; and --same-upstream: the versions tried in place of the
host's when the archive has moved past it.

Run as: web_libs_test.py SCRIPT [unittest arguments]."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = None


def deb_src_lines(sources_list=None, parts=None, codename='bookworm'):
    """What the script prints for an /etc/apt of sources.list (text) and
    sources.list.d (name -> text)."""
    with tempfile.TemporaryDirectory() as etc:
        os.mkdir(os.path.join(etc, 'sources.list.d'))
        if sources_list is not None:
            with open(os.path.join(etc, 'sources.list'), 'w') as f:
                f.write(textwrap.dedent(sources_list))
        for name, text in (parts or {}).items():
            with open(os.path.join(etc, 'sources.list.d', name), 'w') as f:
                f.write(textwrap.dedent(text))
        run = subprocess.run(['bash', SCRIPT, '--sources', etc, codename],
                             stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, check=True)
        return run.stdout.decode().splitlines()


class Sources(unittest.TestCase):
    def test_one_line_entries(self):
        lines = deb_src_lines(sources_list="""\
            # the archive
            deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://mirror.invalid/debian bookworm main contrib  # nearest
            deb http://mirror.invalid/debian-security bookworm-security main
            #deb http://mirror.invalid/debian bookworm-backports main
            deb-src http://mirror.invalid/debian bookworm main
            deb http://mirror.invalid/debian bullseye main
            deb http://vendor.invalid/apt cloud-sdk-bookworm main
            """)
        self.assertEqual(lines, [
            'deb-src [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] '
            'http://mirror.invalid/debian bookworm main contrib',
            'deb-src http://mirror.invalid/debian-security bookworm-security main'])

    def test_deb822_stanzas(self):
        lines = deb_src_lines(parts={
            'debian.sources': """\
                Types: deb
                # a comment inside the stanza
                URIs: http://mirror.invalid/debian http://other.invalid/debian
                Suites: bookworm bookworm-updates
                Components: main non-free-firmware
                Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

                Types: deb deb-src
                URIs: http://mirror.invalid/debian-security
                Suites: bookworm-security
                Components: main
                Signed-By:
                 -----BEGIN PGP PUBLIC KEY BLOCK-----
                 Types: not a field
                 -----END PGP PUBLIC KEY BLOCK-----

                Types: deb
                URIs: http://mirror.invalid/debian
                Suites: bookworm-backports
                Components: main
                Enabled: no
                """,
            'vendor.sources': """\
                Types: deb
                URIs: http://vendor.invalid/node
                Suites: nodistro
                Components: main
                """,
            'sources-only.sources': """\
                Types: deb-src
                URIs: http://mirror.invalid/debian
                Suites: bookworm
                Components: main
                """,
            'old.sources.disabled': """\
                Types: deb
                URIs: http://mirror.invalid/debian
                Suites: bookworm
                Components: main
                """})
        keyring = '[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] '
        self.assertEqual(lines, [
            'deb-src ' + keyring + 'http://mirror.invalid/debian bookworm main non-free-firmware',
            'deb-src ' + keyring + 'http://mirror.invalid/debian bookworm-updates main '
            'non-free-firmware',
            'deb-src ' + keyring + 'http://other.invalid/debian bookworm main non-free-firmware',
            'deb-src ' + keyring + 'http://other.invalid/debian bookworm-updates main '
            'non-free-firmware',
            # A key written into the stanza: apt's own keyrings check it.
            'deb-src http://mirror.invalid/debian-security bookworm-security main'])

    def test_no_archive_for_the_release(self):
        self.assertEqual(deb_src_lines(sources_list='deb http://mirror.invalid/debian bookworm main\n',
                                       codename='trixie'), [])
        self.assertEqual(deb_src_lines(), [])



def same_upstream(version, versions):
    run = subprocess.run(['bash', SCRIPT, '--same-upstream', version],
                         input='\n'.join(versions).encode(), stdout=subprocess.PIPE, check=True)
    return run.stdout.decode().splitlines()


class SameUpstream(unittest.TestCase):
    def test_the_other_revisions_of_the_release_newest_first(self):
        cases = [
            # A security update the host has not installed, two of them.
            ('1.6.39-2+deb12u4',
             ['1.6.39-2+deb12u5', '1.6.39-2+deb12u6', '1.6.39-2+deb12u4', '1.6.40-1',
              '1.6.38-1', '1.6.39-2+deb12u6'],
             ['1.6.39-2+deb12u6', '1.6.39-2+deb12u5']),
            ('1.0-1+deb12u9', ['1.0-1+deb12u9', '1.0-1+deb12u10', '1.0-1+deb12u8'],
             ['1.0-1+deb12u10', '1.0-1+deb12u8']),
            # The epoch is part of the release.
            ('1:2.1.5-2', ['1:2.1.5-3', '2.1.5-4', '1:2.1.6-1'], ['1:2.1.5-3']),
            # A revision of a non-maintainer upload, and an upstream version
            # with a hyphen of its own.
            ('5.2.1-2.5+deb12u1', ['5.2.1-2.5', '5.2.1-3'], ['5.2.1-3', '5.2.1-2.5']),
            ('2.0-rc1-1', ['2.0-rc1-2', '2.0-1'], ['2.0-rc1-2']),
            ('1.2.4-0.2', ['1.2.5-0.1'], []),
            ('1.2.4-0.2', [], []),
        ]
        for version, versions, tried in cases:
            with self.subTest(version=version, versions=versions):
                self.assertEqual(same_upstream(version, versions), tried)


if __name__ == '__main__':
    SCRIPT = sys.argv.pop(1)
    unittest.main()
