// What the map pages share: the LatLng shim, the map with its tiles, map
// types and cursors, two-finger zoom, the geocoder and the control blocks.
// Each page sets mwServiceQuery and mwMapSettings before loading this file.

var google = { maps: {
    // The pages receive their points as "new google.maps.LatLng(lat, lng)".
    LatLng: function (lat, lng) { return L.latLng(lat, lng); }
} };

var MW_IMAGES = 'qrc:/module_mapwindow/html/images/';
var mwMap = null;
var mwTiles = null;

function mwImage(name) { return MW_IMAGES + name; }

function mwWithServiceQuery(url) {
    return url + (url.indexOf('?') < 0 ? '?' : '&') + mwServiceQuery;
}

// The tile kinds the tile URL's {type} takes.
function mwTileType(mapType) {
    var t = String(mapType).toLowerCase();
    if (t === 'roadmap' || t === 'terrain' || t === 'satellite' || t === 'hybrid')
        return t;
    return null;
}

// A map in the element "map_canvas" without the library's own controls and
// without double-click zoom.
function mwCreateMap(center, zoom, mapType, minZoom) {
    var map = L.map('map_canvas', {
        zoomControl: false, attributionControl: false, doubleClickZoom: false,
        minZoom: minZoom, maxZoom: 18, zoomAnimation: false, fadeAnimation: false,
        markerZoomAnimation: false, inertia: false
    });
    map.setView(center, zoom);
    mwTiles = L.tileLayer(mwWithServiceQuery(mwMapSettings.tileUrl || ''), {
        type: mwTileType(mapType) || 'hybrid', maxZoom: 18, minZoom: 0
    }).addTo(map);
    mwMap = map;
    return map;
}

function mwSetMapType(mapType) {
    var type = mwTileType(mapType);
    if (!type || !mwTiles)
        return false;
    mwTiles.options.type = type;
    mwTiles.redraw();
    return true;
}

function zoomIn() { mwMap.setZoom(mwMap.getZoom() + 1); }
function zoomOut() { mwMap.setZoom(mwMap.getZoom() - 1); }

// Two-finger zoom. lowest(ratio) gives the step for ratios of 0.5 and below.
function mwInstallTouchZoom(map, lowest) {
    var startDistance = 0;
    var startZoom = 0;
    function distance(touches) {
        var dx = touches[0].clientX - touches[1].clientX;
        var dy = touches[0].clientY - touches[1].clientY;
        return Math.sqrt(dx * dx + dy * dy);
    }
    var element = map.getContainer();
    element.addEventListener('touchstart', function (e) {
        if (e.touches.length === 2) {
            startDistance = distance(e.touches);
            startZoom = map.getZoom();
        }
        e.preventDefault();
    }, true);
    element.addEventListener('touchmove', function (e) {
        if (e.touches.length === 2) {
            if (!startDistance) {
                startDistance = distance(e.touches);
                startZoom = map.getZoom();
            } else {
                var ratio = distance(e.touches) / startDistance;
                var step;
                if (ratio > 1) step = Math.min(Math.round(ratio), 3);
                else if (ratio > 0.8) step = 0;
                else if (ratio > 0.5) step = -1;
                else step = lowest(ratio);
                map.setZoom(Math.max(0, Math.min(18, startZoom + step)));
            }
        }
        e.preventDefault();
    }, true);
    element.addEventListener('touchend', function (e) { e.preventDefault(); }, true);
}

// A control block of pictures; items are [picture, width, height, onclick].
function mwControlBlock(position, padding, items) {
    var Block = L.Control.extend({
        onAdd: function () {
            var div = L.DomUtil.create('div', 'mw-control-block');
            div.style.padding = padding;
            for (var i = 0; i < items.length; ++i) {
                var img = L.DomUtil.create('img', 'mw-control', div);
                img.src = mwImage(items[i][0]);
                img.style.width = items[i][1] + 'px';
                img.style.height = items[i][2] + 'px';
                img.style.display = 'block';
                img.onclick = items[i][3];
            }
            L.DomEvent.disableClickPropagation(div);
            return div;
        }
    });
    return new Block({ position: position });
}

function mwIcon(picture, width, height, anchorX, anchorY) {
    return L.icon({ iconUrl: mwImage(picture), iconSize: [width, height], iconAnchor: [anchorX, anchorY] });
}

// The track lines: the visible one and the wide, nearly invisible one over it
// that takes the clicks.
function mwTrackLines(map, coordinates, onClick) {
    var line = L.polyline(coordinates, { color: '#C6DB00', opacity: 0.7, weight: 4, interactive: false }).addTo(map);
    var hit = L.polyline(coordinates, { color: '#FF0000', opacity: 0.01, weight: 25, interactive: !!onClick });
    hit.addTo(map);
    if (onClick)
        hit.on('click', onClick);
    return [line, hit];
}

// Asks the geocoder; onResult gets the first answer (an object with lat, lon
// and display_name). No answer is reported as a script error.
function mwGeocode(path, query, onResult) {
    var base = String(mwMapSettings.geocoderUrl || '');
    var request = new XMLHttpRequest();
    request.open('GET', mwWithServiceQuery(base.replace(/\/+$/, '') + path + '?' + query));
    request.timeout = mwMapSettings.geocoderTimeoutMs || 10000;
    request.onload = function () {
        var answer = null;
        try { answer = JSON.parse(request.responseText); } catch (e) { answer = null; }
        if (answer && answer.length !== undefined)
            answer = answer.length ? answer[0] : null;
        if (request.status !== 200 || !answer || answer.lat === undefined || answer.lon === undefined) {
            console.error('Geocoder found nothing (status ' + request.status + ')');
            return;
        }
        onResult(answer);
    };
    request.onerror = function () { console.error('Geocoder request failed'); };
    request.ontimeout = function () { console.error('Geocoder request timed out'); };
    request.send();
}

function mwGeocodeAddress(text, onResult) {
    mwGeocode('/search', 'format=json&limit=1&q=' + encodeURIComponent(text), onResult);
}

function mwGeocodeReverse(lat, lng, onResult) {
    mwGeocode('/reverse', 'format=json&lat=' + encodeURIComponent(lat) + '&lon=' + encodeURIComponent(lng), onResult);
}

// Replaces the document by a centred table with the bold text.
function mwShowErrorText(text) {
    var body = document.body;
    while (body.firstChild)
        body.removeChild(body.firstChild);
    var table = document.createElement('table');
    table.setAttribute('width', '100%');
    table.setAttribute('height', '100%');
    var cell = table.insertRow(0).insertCell(0);
    cell.setAttribute('align', 'center');
    cell.setAttribute('valign', 'middle');
    var bold = document.createElement('b');
    bold.textContent = text;
    cell.appendChild(bold);
    body.appendChild(table);
}
