#!/usr/bin/env python3
"""Checks the help book that Help > View Help opens, and every page of the program's documents folder.

  check_help_book.py <doc folder> [source file ...]
      The book is <doc folder>/En_US/reference.hhp. Fails, naming each fault, unless: the project's contents
      file, index file, default topic and [FILES] exist; every contents and index entry leads to a file of the
      book and, with "#name", to an anchor of it; every page of the book is in [FILES], the contents and the
      index; every href and src of every page under <doc folder> leads to an existing local file (relative to
      the page, or a file: address) and, with "#name", to an anchor there; nothing leads to the web. Each
      source file given is searched for the document addresses the program opens ("file:doc/..." and
      "doc/....html", relative to the application folder, which holds <doc folder>): each must exist.
  check_help_book.py --self-test <scratch folder>
      Writes a sound book and a broken one there: the first must pass, the second fail with every fault named.
"""
import html.parser
import os
import re
import shutil
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    """The links (href, src), anchors (a name, id) and title of one HTML page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.anchors, self.title, self._in_title = [], set(), '', False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ('href', 'src'):
            if attrs.get(key) is not None:
                self.links.append(attrs[key])
        if tag == 'a' and attrs.get('name'):
            self.anchors.add(attrs['name'])
        if attrs.get('id'):
            self.anchors.add(attrs['id'])
        if tag == 'title':
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == 'title':
            self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


class Sitemap(html.parser.HTMLParser):
    """The "Local" values of a contents or index file's entries."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.locals = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == 'param' and (attrs.get('name') or '').lower() == 'local':
            self.locals.append(attrs.get('value') or '')


def read_text(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def read_project(path):
    """The [OPTIONS] as a dict and the [FILES] as a list."""
    options, files, section = {}, [], None
    for line in read_text(path).splitlines():
        line = line.strip()
        if not line or line.startswith(';'):
            continue
        if line.startswith('[') and line.endswith(']'):
            section = line[1:-1].upper()
        elif section == 'OPTIONS' and '=' in line:
            key, value = line.split('=', 1)
            options[key.strip()] = value.strip()
        elif section == 'FILES':
            files.append(line)
    return options, files


def check(doc_folder, sources):
    faults = []
    book = os.path.join(doc_folder, 'En_US')
    project = os.path.join(book, 'reference.hhp')
    if not os.path.isfile(project):
        return [f'no help book: {project} is missing']
    options, files = read_project(project)
    pages = {}  # path -> Page, parsed once

    def page(path):
        if path not in pages:
            parsed = Page()
            parsed.feed(read_text(path))
            pages[path] = parsed
        return pages[path]

    def target(where, link, base):
        """The fault of one link from `where`, resolved against the folder `base`, or None."""
        parts = urllib.parse.urlsplit(link)
        if parts.scheme and parts.scheme != 'file':
            return f'{where}: "{link}" leads outside the book ({parts.scheme}:)'
        if parts.scheme == 'file':
            path = urllib.parse.unquote(parts.path)
            if not path.startswith('/'):
                path = os.path.join(os.path.dirname(doc_folder), path)  # relative to the application folder
        elif parts.path:
            path = os.path.normpath(os.path.join(base, urllib.parse.unquote(parts.path)))
        else:
            path = None  # "#name": the page itself
        if path is not None and not os.path.isfile(path):
            return f'{where}: "{link}" leads to no file ({path})'
        if parts.fragment:
            path = path or where
            if not path.endswith('.html') or parts.fragment not in page(path).anchors:
                return f'{where}: "{link}" names no anchor of {os.path.relpath(path, doc_folder)}'
        return None

    for key in ('Contents file', 'Index file', 'Default topic'):
        name = options.get(key)
        if not name:
            faults.append(f'reference.hhp: no "{key}"')
        elif not os.path.isfile(os.path.join(book, name)):
            faults.append(f'reference.hhp: the {key.lower()} {name} is missing')
    for name in files:
        if not os.path.isfile(os.path.join(book, name)):
            faults.append(f'reference.hhp: [FILES] lists {name}, which is missing')

    listed = {}
    for key in ('Contents file', 'Index file'):
        name = options.get(key)
        if not name or not os.path.isfile(os.path.join(book, name)):
            continue
        sitemap = Sitemap()
        sitemap.feed(read_text(os.path.join(book, name)))
        if not sitemap.locals:
            faults.append(f'{name} has no entries')
        listed[key] = {urllib.parse.urlsplit(local).path for local in sitemap.locals}
        for local in sitemap.locals:
            if not local:
                faults.append(f'{name}: an entry without a page')
                continue
            fault = target(os.path.join(book, name), local, book)
            if fault:
                faults.append(fault)

    for name in sorted(n for n in os.listdir(book) if n.endswith('.html')):
        if name not in files:
            faults.append(f'{name} is not in the [FILES] of reference.hhp')
        for key, label in (('Contents file', 'contents'), ('Index file', 'index')):
            if key in listed and name not in listed[key]:
                faults.append(f'{name} is not in the {label}')

    for folder, _, names in os.walk(doc_folder):
        for name in sorted(n for n in names if n.endswith('.html')):
            path = os.path.join(folder, name)
            parsed = page(path)
            if not parsed.title.strip():
                faults.append(f'{os.path.relpath(path, doc_folder)} has no title')
            for link in parsed.links:
                fault = target(path, link, folder)
                if fault:
                    faults.append(fault)

    application_folder = os.path.dirname(doc_folder)
    for source in sources:
        text = read_text(source)
        for address in re.findall(r'"file:(doc/[^"#]+)', text) + re.findall(r'"(doc/[^"#]+\.html)"', text):
            if not os.path.isfile(os.path.join(application_folder, address)):
                faults.append(f'{source}: the program opens {address}, which the documents folder lacks')
    return faults


def self_test(scratch):
    shutil.rmtree(scratch, ignore_errors=True)

    def book(name, pages, hhc_locals, hhk_locals, listed_files):
        root = os.path.join(scratch, name, 'doc')
        os.makedirs(os.path.join(root, 'En_US'))
        os.makedirs(os.path.join(root, 'en_US', 'start'))
        with open(os.path.join(root, 'En_US', 'reference.hhp'), 'w') as f:
            f.write('[OPTIONS]\nContents file=reference.hhc\nIndex file=reference.hhk\nDefault topic=index.html\n\n'
                    '[FILES]\n' + ''.join(n + '\n' for n in listed_files))
        for file_name, locals_ in (('reference.hhc', hhc_locals), ('reference.hhk', hhk_locals)):
            with open(os.path.join(root, 'En_US', file_name), 'w') as f:
                f.write('<HTML><BODY><UL>' + ''.join(
                    f'<LI> <OBJECT type="text/sitemap"><param name="Name" value="x"><param name="Local" value="{l}">'
                    '</OBJECT>' for l in locals_) + '</UL></BODY></HTML>')
        for relative, body in pages.items():
            with open(os.path.join(root, relative), 'w') as f:
                f.write(f'<html><head><title>t</title></head><body>{body}</body></html>')
        return root

    sound_pages = {
        'En_US/index.html': '<a href="more.html#part">more</a> <a href="#top">top</a><a name="top"></a>',
        'En_US/more.html': '<h2><a name="part">Part</a></h2><a href="index.html">back</a>',
        'en_US/start/Start.html': '<a href="../../En_US/more.html">more</a>',
    }
    sound = book('sound', sound_pages, ['index.html', 'more.html#part'], ['index.html', 'more.html'],
                 ['index.html', 'more.html'])
    broken_pages = dict(sound_pages)
    broken_pages['En_US/index.html'] = ('<a href="more.html#gone">more</a> <a href="missing.html">missing</a> '
                                        '<a href="https://example.org/">web</a> <img src="picture.png">')
    broken_pages['En_US/stray.html'] = '<a href="index.html">back</a>'
    broken = book('broken', broken_pages, ['index.html', 'nowhere.html'], ['index.html', 'more.html#nothing'],
                  ['index.html', 'more.html', 'absent.html'])
    source = os.path.join(scratch, 'settings.cpp')
    with open(source, 'w') as f:
        f.write('settings["a"] = std::string("file:doc/En_US/index.html");\n'
                'settings["b"] = std::string("file:doc/En_US/forums.html");\n')

    failures = []
    refused = check(sound, [])
    if refused:
        failures.append('a sound book was refused:\n  ' + '\n  '.join(refused))
    found = '\n'.join(check(broken, [source]))
    for expected in ('"more.html#gone" names no anchor of En_US/more.html', '"missing.html" leads to no file',
                     '"https://example.org/" leads outside the book', '"picture.png" leads to no file',
                     'stray.html is not in the [FILES]', 'stray.html is not in the contents',
                     'stray.html is not in the index', '"nowhere.html" leads to no file',
                     '"more.html#nothing" names no anchor', '[FILES] lists absent.html, which is missing',
                     'the program opens doc/En_US/forums.html, which the documents folder lacks'):
        if expected not in found:
            failures.append(f'the broken book\'s report does not name "{expected}":\n{found}')
    if 'opens doc/En_US/index.html' in found:
        failures.append(f'an address that exists was reported:\n{found}')
    return failures


def main(argv):
    if len(argv) == 3 and argv[1] == '--self-test':
        failures = self_test(argv[2])
    elif len(argv) >= 2 and not argv[1].startswith('-'):
        failures = check(os.path.abspath(argv[1]), argv[2:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print('help book: the check passes a sound book and names every fault of a broken one' if argv[1] == '--self-test'
              else 'help book: every entry and link leads to a file of the book or a local file')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
