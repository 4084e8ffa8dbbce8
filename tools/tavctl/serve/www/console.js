// The web console's page. Every text that comes from the store is put into the page as text
// (textContent, text nodes), never as HTML, so a name such as "<script>" shows as it is written.
// Every request carries the access token in the X-Tav-Token header; the token comes from the
// address the server printed (#token=...) and is kept for this tab only.
'use strict';

const state = {
  token: '',
  readOnly: false,
  config: null,      // Id of the configuration shown
  revision: null,    // its revision as last loaded: changes are refused when the store holds another
  selected: null,    // Id of the selected node
  expanded: new Set(),
  images: new Map(), // image index -> object URL of its PNG, for the configuration and revision shown
  policies: [],
  policy: null,      // Id of the policy being edited
};

// ---- DOM helpers ----

const $ = (id) => document.getElementById(id);

// An element with attributes and children; strings become text nodes.
function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'dataset') Object.assign(node.dataset, value);
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  return node;
}

function clear(node) {
  node.replaceChildren();
  return node;
}

function say(text, isError = false) {
  const message = $('message');
  message.textContent = text;
  message.className = isError ? 'error' : 'info';
}

// ---- requests ----

async function request(path, options = {}) {
  const headers = {'X-Tav-Token': state.token};
  if (options.body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(path, {
    method: options.method || 'GET',
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
    cache: 'no-store',
  });
  if (response.status === 401) {
    showTokenForm();
    throw new Error('the access token was refused');
  }
  if (!response.ok) {
    let text = `HTTP ${response.status}`;
    try { text = (await response.json()).error || text; } catch (ignored) { /* not JSON */ }
    const error = new Error(text);
    error.status = response.status;
    throw error;
  }
  return options.raw ? response : response.json();
}

const configPath = (rest = '') => `/api/configs/${state.config}${rest}`;

// Sends a change of the configuration shown, with the revision the page loaded; reloads after it.
async function change(action, body) {
  if (state.readOnly) return say('This console is read-only.', true);
  try {
    const reply = await request(configPath('/' + action), {method: 'POST', body: {revision: state.revision, ...body}});
    say(reply.text + (reply.warning ? ` (${reply.warning})` : ''));
    if (action === 'remove') state.selected = state.config;
    await reload();
    return reply;
  } catch (error) {
    say(error.message, true);
    if (error.status === 409) offerReload();
    return null;
  }
}

// A read that found a newer revision than the one the page shows: the page's changes would be
// refused, so say so and offer to reload.
function noteStoredRevision(revision) {
  if (revision === state.revision) return;
  say(`Someone else changed this configuration (the store holds revision ${revision}, this page shows ` +
      `revision ${state.revision}).`, true);
  offerReload();
}

function offerReload() {
  $('message').append(' ', el('button', {type: 'button', id: 'reload-button', onclick: () => reload()}, 'Reload'));
}

// ---- images ----

async function imageUrl(index) {
  if (index < 0) return null;
  if (!state.images.has(index)) {
    state.images.set(index, request(configPath(`/images/${index}.png`), {raw: true})
      .then((response) => response.blob())
      .then((blob) => URL.createObjectURL(blob))
      .catch(() => null));
  }
  return state.images.get(index);
}

function icon(index) {
  const image = el('img', {class: 'icon', alt: ''});
  imageUrl(index).then((url) => { if (url) image.src = url; });
  return image;
}

function forgetImages() {
  for (const url of state.images.values()) url.then((u) => u && URL.revokeObjectURL(u));
  state.images.clear();
}

// ---- configurations and tree ----

async function loadConfigurations() {
  const reply = await request('/api/configs');
  const list = clear($('configs'));
  for (const config of reply.configurations) {
    list.append(el('li', {},
      el('button', {type: 'button', class: 'config', dataset: {id: config.id},
                    onclick: () => openConfiguration(config.id)},
         config.name, el('small', {}, ` revision ${config.revision}`))));
  }
  if (reply.configurations.length === 0) list.append(el('li', {}, 'The store holds no configuration.'));
}

async function openConfiguration(id) {
  if (state.config !== id) {
    state.config = id;
    state.selected = id;
    state.expanded = new Set([id]);
  }
  await reload();
}

// Loads the tree, the selected node and the policies again.
async function reload() {
  if (state.config === null) return;
  const reply = await request(configPath('/tree'));
  forgetImages();
  state.revision = reply.revision;
  for (const button of document.querySelectorAll('#configs .config')) {
    button.classList.toggle('current', Number(button.dataset.id) === state.config);
  }
  $('tree-title').textContent = `${reply.configuration.name} (revision ${reply.revision})`;
  const tree = clear($('tree'));
  if (reply.tree) tree.append(treeNode(reply.tree));
  if (!findInTree(reply.tree, state.selected)) state.selected = state.config;
  await Promise.all([showNode(state.selected), loadPolicies()]);
}

function findInTree(entry, id) {
  if (!entry) return false;
  return entry.id === id || entry.children.some((child) => findInTree(child, id));
}

function treeNode(entry) {
  const hasChildren = entry.children.length > 0;
  const open = state.expanded.has(entry.id);
  const item = el('li', {class: `node ${entry.kind}`, role: 'treeitem', dataset: {id: entry.id, kind: entry.kind}});
  // A leaf keeps the toggle's room so that the names line up.
  const toggle = hasChildren
    ? el('button', {type: 'button', class: 'toggle', 'aria-label': open ? 'collapse' : 'expand'}, open ? '\u25be' : '\u25b8')
    : el('span', {class: 'toggle'});
  toggle.addEventListener('click', () => {
    if (!hasChildren) return;
    if (state.expanded.has(entry.id)) state.expanded.delete(entry.id); else state.expanded.add(entry.id);
    item.replaceWith(treeNode(entry));
  });
  const label = el('button', {type: 'button', class: 'label'}, icon(entry.image), el('span', {class: 'name'}, entry.name));
  if (entry.id === state.selected) label.classList.add('selected');
  label.addEventListener('click', () => select(entry.id));
  item.append(toggle, label);
  if (hasChildren && open) {
    item.setAttribute('aria-expanded', 'true');
    item.append(el('ul', {role: 'group'}, ...entry.children.map(treeNode)));
  } else if (hasChildren) {
    item.setAttribute('aria-expanded', 'false');
  }
  return item;
}

async function select(id) {
  state.selected = id;
  for (const label of document.querySelectorAll('#tree .label')) {
    label.classList.toggle('selected', Number(label.parentElement.dataset.id) === id);
  }
  showTab('node-tab');
  await showNode(id);
}

// ---- the selected node ----

const FIELD_LABELS = [
  ['kind', 'Kind'], ['id', 'Id'], ['path', 'Path'], ['ordinal', 'Ordinal'], ['description', 'Description'],
  ['helpText', 'Help text'], ['arguments', 'Arguments'], ['startIn', 'Start in'], ['showMode', 'Show mode'],
  ['hotKey', 'Hot key'], ['promptForArgs', 'Asks for arguments'], ['metered', 'Metered'],
  ['loadLeveling', 'Load levelling'], ['appId', 'Application'], ['iconPath', 'Icon'],
];

function flagText(value) {
  if (typeof value === 'boolean') return value ? 'yes' : 'no';
  return value === null || value === undefined ? '' : String(value);
}

async function showNode(id) {
  if (id === null) return;
  const reply = await request(configPath(`/nodes/${id}`));
  const node = reply.node;
  noteStoredRevision(reply.revision);
  $('node-title').textContent = node.name;
  const fields = clear($('node-fields'));
  for (const [key, label] of FIELD_LABELS) {
    if (key in node) fields.append(el('dt', {}, label), el('dd', {dataset: {field: key}}, flagText(node[key])));
  }
  const targets = clear($('targets').tBodies[0]);
  $('targets-box').hidden = node.kind !== 'item';
  for (const target of node.targets || []) {
    targets.append(el('tr', {}, el('td', {}, target.ordinal), el('td', {}, target.commandLine),
                      el('td', {}, target.version), el('td', {}, target.bytes)));
  }
  const recipients = clear($('recipients'));
  for (const recipient of reply.recipients) {
    recipients.append(el('li', {}, `${recipient.name} (${recipient.type}` +
                                    (recipient.server ? `, server ${recipient.server}` : '') + ')'));
  }
  if (reply.recipients.length === 0) recipients.append(el('li', {class: 'none'}, 'none'));
  const container = node.kind !== 'item';
  for (const form of document.querySelectorAll('.container-only')) form.hidden = !container;
  $('remove-button').disabled = id === state.config || node.defaultGroup === true;
  $('rename-name').value = node.name;
  $('list-box').hidden = !container;
  if (container) await showList(id);
}

async function showList(id) {
  const reply = await request(configPath(`/nodes/${id}/list`));
  const rows = clear($('list').tBodies[0]);
  reply.rows.forEach((row, place) => {
    const up = el('button', {type: 'button', class: 'up', title: 'move up'}, '\u2191');
    const down = el('button', {type: 'button', class: 'down', title: 'move down'}, '\u2193');
    up.disabled = place === 0;
    down.disabled = place === reply.rows.length - 1;
    up.addEventListener('click', () => change('move', {node: row.id, position: place - 1}));
    down.addEventListener('click', () => change('move', {node: row.id, position: place + 1}));
    const name = el('button', {type: 'button', class: 'link', onclick: () => select(row.id)}, row.name);
    rows.append(el('tr', {dataset: {id: row.id}}, el('td', {}, icon(row.image)), el('td', {class: 'name'}, name),
                   el('td', {}, row.description), el('td', {}, row.ordinal), el('td', {}, up, down)));
  });
}

// ---- policies ----

function policyValueText(policy) {
  if (Array.isArray(policy.value)) return policy.value.join('|');
  return String(policy.value);
}

async function loadPolicies() {
  const reply = await request(configPath('/policies'));
  state.policies = reply.policies;
  const rows = clear($('policies').tBodies[0]);
  for (const policy of reply.policies) {
    const row = el('tr', {dataset: {id: policy.id}, class: 'policy'},
                   el('td', {}, policy.key), el('td', {}, policy.subKey), el('td', {}, policy.valueName),
                   el('td', {}, policy.type), el('td', {}, policyValueText(policy)), el('td', {}, policy.size));
    row.addEventListener('click', () => editPolicy(policy));
    rows.append(row);
  }
  if (!state.policies.some((policy) => policy.id === state.policy)) $('policy-form').hidden = true;
}

function editPolicy(policy) {
  state.policy = policy.id;
  $('policy-form').hidden = false;
  $('policy-title').textContent = policy.name || `Policy ${policy.id}`;
  $('policy-key').value = policy.key;
  $('policy-subkey').value = policy.subKey;
  $('policy-valuename').value = policy.valueName;
  $('policy-type').value = policy.type;
  $('policy-value').value = policyValueText(policy);
}

function policyValueFromForm(type, text) {
  if (type === 'REG_DWORD') return Number(text);
  if (type === 'REG_MULTI_SZ') return text === '' ? [] : text.split('|');
  return text;
}

// ---- report and preview ----

async function showReport() {
  const response = await request(configPath('/report'), {raw: true});
  $('report').textContent = await response.text();
}

async function downloadReport() {
  const response = await request(configPath('/report?download=1'), {raw: true});
  const disposition = response.headers.get('Content-Disposition') || '';
  const match = /filename="([^"]+)"/.exec(disposition);
  const url = URL.createObjectURL(await response.blob());
  const link = el('a', {href: url, download: match ? match[1] : 'configuration.txt'});
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function showPreview(user) {
  const reply = await request(configPath(`/preview?user=${encodeURIComponent(user)}`));
  const lines = clear($('preview-lines'));
  for (const line of reply.lines) lines.append(el('li', {}, line));
  if (reply.lines.length === 0) lines.append(el('li', {}, 'nothing would be delivered'));
}

// ---- tabs, forms, start ----

function showTab(id) {
  for (const tab of document.querySelectorAll('.tab')) tab.setAttribute('aria-selected', String(tab.dataset.tab === id));
  for (const page of document.querySelectorAll('.tab-page')) page.hidden = page.id !== id;
}

// Runs `work` for a form's submit without the browser's own submission; failures are shown.
function onSubmit(id, work) {
  $(id).addEventListener('submit', (event) => {
    event.preventDefault();
    Promise.resolve(work()).catch((error) => say(error.message, true));
  });
}

function wireControls() {
  for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => showTab(tab.dataset.tab));
  onSubmit('rename-form', () => change('rename', {node: state.selected, name: $('rename-name').value}));
  onSubmit('add-group-form', () => change('add-group', {parent: state.selected, name: $('add-group-name').value})
    .then((reply) => { if (reply) $('add-group-name').value = ''; }));
  onSubmit('add-item-form', () => {
    const body = {parent: state.selected, commandLine: $('add-item-command').value};
    if ($('add-item-name').value) body.name = $('add-item-name').value;
    return change('add-item', body).then((reply) => {
      if (reply) $('add-item-command').value = $('add-item-name').value = '';
    });
  });
  onSubmit('recipient-form', () => change('add-recipient',
    {node: state.selected, name: $('recipient-name').value, type: $('recipient-type').value}));
  $('remove-button').addEventListener('click', () =>
    change('remove', {node: state.selected, recursive: $('remove-recursive').checked}));
  onSubmit('policy-form', () => {
    const type = $('policy-type').value;
    return change('edit-policy', {policy: state.policy, key: $('policy-key').value, subKey: $('policy-subkey').value,
                                  valueName: $('policy-valuename').value, type,
                                  value: policyValueFromForm(type, $('policy-value').value)});
  });
  $('report-show').addEventListener('click', () => showReport().catch((error) => say(error.message, true)));
  $('report-download').addEventListener('click', () => downloadReport().catch((error) => say(error.message, true)));
  onSubmit('preview-form', () => showPreview($('preview-user').value));
  onSubmit('token-form', () => {
    state.token = $('token-input').value.trim();
    sessionStorage.setItem('tavToken', state.token);
    return start();
  });
}

function showTokenForm() {
  $('token-form').hidden = false;
  $('console').hidden = true;
}

async function start() {
  const info = await request('/api/info');
  state.readOnly = info.readOnly;
  $('store').textContent = info.store;
  $('read-only').hidden = !info.readOnly;
  document.body.classList.toggle('read-only', info.readOnly);
  $('token-form').hidden = true;
  $('console').hidden = false;
  say('');
  await loadConfigurations();
}

document.addEventListener('DOMContentLoaded', () => {
  wireControls();
  // The token arrives in the address's fragment, which the browser never sends; it is taken out
  // of the address bar at once and kept for this tab.
  const fromAddress = /(?:^#|&)token=([^&]+)/.exec(location.hash);
  if (fromAddress) {
    sessionStorage.setItem('tavToken', decodeURIComponent(fromAddress[1]));
    history.replaceState(null, '', location.pathname);
  }
  state.token = sessionStorage.getItem('tavToken') || '';
  if (!state.token) return showTokenForm();
  start().catch((error) => say(error.message, true));
});
