<?xml version="1.0" encoding="utf-8"?>
<!--
  WordprocessingML package text (oox:package) to XSL-FO.
  Plain XSLT 1.0 without extensions. The stylesheet is loaded by a DOM that drops
  white-space-only text, so every space it writes comes from an expression.
-->
<!-- XPath finds a prefix by walking these declarations in order: the most used comes first. -->
<xsl:stylesheet version="1.0"
    xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:fo="http://www.w3.org/1999/XSL/Format"
    xmlns:oox="urn:oox"
    xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    xmlns:rel="http://schemas.openxmlformats.org/package/2006/relationships"
    xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
    xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"
    xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"
    xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"
    exclude-result-prefixes="oox w r rel wp a pic mc">

  <xsl:output method="xml" version="1.0" encoding="utf-8" indent="no"/>

  <!-- Parts of the package text, by name. -->
  <xsl:key name="Part" match="/oox:package/oox:part" use="@oox:name"/>
  <!-- Relationships of every part by Id; callers keep those of the part they mean. -->
  <xsl:key name="relationship" match="/oox:package/oox:part/rel:Relationships/rel:Relationship" use="@Id"/>
  <!-- Styles, default styles by type, numbering definitions (across all parts). -->
  <xsl:key name="style" match="w:styles/w:style" use="@w:styleId"/>
  <xsl:key name="default-style" match="w:styles/w:style[@w:default = '1' or @w:default = 'true' or @w:default = 'on']" use="@w:type"/>
  <xsl:key name="num" match="w:numbering/w:num" use="@w:numId"/>
  <xsl:key name="abstract-num" match="w:numbering/w:abstractNum" use="@w:abstractNumId"/>
  <xsl:key name="footnote" match="w:footnotes/w:footnote" use="@w:id"/>
  <xsl:key name="endnote" match="w:endnotes/w:endnote" use="@w:id"/>
  <xsl:key name="footnote-ref" match="w:footnoteReference" use="@w:id"/>
  <xsl:key name="endnote-ref" match="w:endnoteReference" use="@w:id"/>
  <xsl:key name="bookmark" match="w:bookmarkStart" use="@w:name"/>
  <xsl:key name="numbered" match="w:p[w:pPr/w:numPr/w:numId]" use="w:pPr/w:numPr/w:numId/@w:val"/>
  <xsl:key name="styled" match="w:p[w:pPr/w:pStyle]" use="w:pPr/w:pStyle/@w:val"/>

  <xsl:variable name="ruv-properties-fofilename" select="key('Part', 'RuvProperties')/oox:RuvProperties/oox:OutputFOFileName/@value"/>
  <xsl:variable name="ruv-properties-temp-directory" select="key('Part', 'RuvProperties')/oox:RuvProperties/oox:TemploraryDirectory/@value"/>

  <xsl:variable name="document" select="key('Part', 'word/document.xml')/w:document"/>
  <xsl:variable name="body" select="$document/w:body"/>
  <xsl:variable name="settings" select="key('Part', 'word/settings.xml')/w:settings"/>
  <xsl:variable name="doc-defaults" select="key('Part', 'word/styles.xml')/w:styles/w:docDefaults"/>
  <xsl:variable name="even-and-odd" select="$settings/w:evenAndOddHeaders[not(@w:val) or @w:val = '1' or @w:val = 'true' or @w:val = 'on']"/>
  <xsl:variable name="has-fields" select="boolean(/oox:package/oox:part//w:fldChar)"/>
  <xsl:variable name="theme-target" select="key('Part', 'word/_rels/document.xml.rels')/rel:Relationships/rel:Relationship[@Type = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme'][1]/@Target"/>
  <xsl:variable name="theme" select="key('Part', concat('word/', $theme-target))/a:theme"/>
  <xsl:variable name="apos">'</xsl:variable>
  <xsl:variable name="fallback-fonts">'DejaVu Sans', sans-serif</xsl:variable>
  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <!-- ============================================================ root -->

  <xsl:template match="/oox:package">
    <fo:root>
      <fo:layout-master-set>
        <xsl:for-each select="$body/w:p/w:pPr/w:sectPr | $body/w:sectPr">
          <xsl:call-template name="page-masters">
            <xsl:with-param name="name" select="concat('section-', position())"/>
          </xsl:call-template>
        </xsl:for-each>
        <xsl:if test="not($body/w:sectPr)">
          <xsl:call-template name="page-masters">
            <xsl:with-param name="name" select="concat('section-', count($body/w:p[w:pPr/w:sectPr]) + 1)"/>
          </xsl:call-template>
        </xsl:if>
      </fo:layout-master-set>
      <xsl:call-template name="bookmark-tree"/>
      <xsl:choose>
        <xsl:when test="$body/w:p[w:pPr/w:sectPr]">
          <!-- A section runs from after the previous section's last paragraph to its own,
               found by position: linear in the body for each section. -->
          <xsl:for-each select="$body/w:p[w:pPr/w:sectPr]">
            <xsl:variable name="end" select="count(preceding-sibling::*) + 1"/>
            <xsl:variable name="previous" select="preceding-sibling::w:p[w:pPr/w:sectPr][1]"/>
            <xsl:variable name="start" select="count($previous/preceding-sibling::*) + count($previous)"/>
            <xsl:call-template name="page-sequence">
              <xsl:with-param name="sectPr" select="w:pPr/w:sectPr"/>
              <xsl:with-param name="master" select="concat('section-', position())"/>
              <xsl:with-param name="content" select="$body/*[position() &gt; $start and position() &lt;= $end]"/>
              <xsl:with-param name="last" select="false()"/>
            </xsl:call-template>
          </xsl:for-each>
          <xsl:variable name="last-end" select="count($body/w:p[w:pPr/w:sectPr][last()]/preceding-sibling::*) + 1"/>
          <xsl:call-template name="page-sequence">
            <xsl:with-param name="sectPr" select="$body/w:sectPr"/>
            <xsl:with-param name="master" select="concat('section-', count($body/w:p[w:pPr/w:sectPr]) + 1)"/>
            <xsl:with-param name="content" select="$body/*[position() &gt; $last-end][not(self::w:sectPr)]"/>
            <xsl:with-param name="last" select="true()"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="page-sequence">
            <xsl:with-param name="sectPr" select="$body/w:sectPr"/>
            <xsl:with-param name="master" select="'section-1'"/>
            <xsl:with-param name="content" select="$body/*[not(self::w:sectPr)]"/>
            <xsl:with-param name="last" select="true()"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </fo:root>
  </xsl:template>

  <!-- ============================================================ pages -->

  <xsl:template name="twips">
    <xsl:param name="value"/>
    <xsl:param name="default" select="0"/>
    <xsl:choose>
      <xsl:when test="string(number($value)) != 'NaN'"><xsl:value-of select="concat(number($value) div 20, 'pt')"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="concat($default div 20, 'pt')"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="page-masters">
    <xsl:param name="name"/>
    <xsl:variable name="pgSz" select="w:pgSz"/>
    <xsl:variable name="pgMar" select="w:pgMar"/>
    <xsl:variable name="width"><xsl:choose><xsl:when test="$pgSz/@w:w"><xsl:value-of select="$pgSz/@w:w"/></xsl:when><xsl:otherwise>11906</xsl:otherwise></xsl:choose></xsl:variable>
    <xsl:variable name="height"><xsl:choose><xsl:when test="$pgSz/@w:h"><xsl:value-of select="$pgSz/@w:h"/></xsl:when><xsl:otherwise>16838</xsl:otherwise></xsl:choose></xsl:variable>
    <xsl:variable name="top"><xsl:call-template name="number-or"><xsl:with-param name="value" select="$pgMar/@w:top"/><xsl:with-param name="default" select="1440"/></xsl:call-template></xsl:variable>
    <xsl:variable name="bottom"><xsl:call-template name="number-or"><xsl:with-param name="value" select="$pgMar/@w:bottom"/><xsl:with-param name="default" select="1440"/></xsl:call-template></xsl:variable>
    <xsl:variable name="left"><xsl:call-template name="number-or"><xsl:with-param name="value" select="($pgMar/@w:left | $pgMar/@w:start)[1]"/><xsl:with-param name="default" select="1440"/></xsl:call-template></xsl:variable>
    <xsl:variable name="right"><xsl:call-template name="number-or"><xsl:with-param name="value" select="($pgMar/@w:right | $pgMar/@w:end)[1]"/><xsl:with-param name="default" select="1440"/></xsl:call-template></xsl:variable>
    <xsl:variable name="header"><xsl:call-template name="number-or"><xsl:with-param name="value" select="$pgMar/@w:header"/><xsl:with-param name="default" select="720"/></xsl:call-template></xsl:variable>
    <xsl:variable name="footer"><xsl:call-template name="number-or"><xsl:with-param name="value" select="$pgMar/@w:footer"/><xsl:with-param name="default" select="720"/></xsl:call-template></xsl:variable>
    <!-- Negative margins in the source mean "do not move the text"; their size still counts. -->
    <xsl:variable name="t" select="($top &gt;= 0) * $top - ($top &lt; 0) * $top"/>
    <xsl:variable name="b" select="($bottom &gt;= 0) * $bottom - ($bottom &lt; 0) * $bottom"/>
    <xsl:variable name="h" select="($header &lt; $t) * $header"/>
    <xsl:variable name="f" select="($footer &lt; $b) * $footer"/>
    <xsl:call-template name="one-master"><xsl:with-param name="name" select="concat($name, '-first')"/><xsl:with-param name="region" select="concat($name, '-first')"/><xsl:with-param name="width" select="$width"/><xsl:with-param name="height" select="$height"/><xsl:with-param name="t" select="$t"/><xsl:with-param name="b" select="$b"/><xsl:with-param name="l" select="$left"/><xsl:with-param name="rt" select="$right"/><xsl:with-param name="h" select="$h"/><xsl:with-param name="f" select="$f"/></xsl:call-template>
    <xsl:call-template name="one-master"><xsl:with-param name="name" select="concat($name, '-even')"/><xsl:with-param name="region" select="concat($name, '-even')"/><xsl:with-param name="width" select="$width"/><xsl:with-param name="height" select="$height"/><xsl:with-param name="t" select="$t"/><xsl:with-param name="b" select="$b"/><xsl:with-param name="l" select="$left"/><xsl:with-param name="rt" select="$right"/><xsl:with-param name="h" select="$h"/><xsl:with-param name="f" select="$f"/></xsl:call-template>
    <xsl:call-template name="one-master"><xsl:with-param name="name" select="concat($name, '-default')"/><xsl:with-param name="region" select="concat($name, '-default')"/><xsl:with-param name="width" select="$width"/><xsl:with-param name="height" select="$height"/><xsl:with-param name="t" select="$t"/><xsl:with-param name="b" select="$b"/><xsl:with-param name="l" select="$left"/><xsl:with-param name="rt" select="$right"/><xsl:with-param name="h" select="$h"/><xsl:with-param name="f" select="$f"/></xsl:call-template>
    <fo:page-sequence-master master-name="{$name}">
      <fo:repeatable-page-master-alternatives>
        <xsl:if test="w:titlePg[not(@w:val) or @w:val = '1' or @w:val = 'true' or @w:val = 'on']">
          <fo:conditional-page-master-reference master-reference="{$name}-first" page-position="first"/>
        </xsl:if>
        <xsl:if test="$even-and-odd">
          <fo:conditional-page-master-reference master-reference="{$name}-even" odd-or-even="even"/>
        </xsl:if>
        <fo:conditional-page-master-reference master-reference="{$name}-default"/>
      </fo:repeatable-page-master-alternatives>
    </fo:page-sequence-master>
  </xsl:template>

  <xsl:template name="number-or">
    <xsl:param name="value"/>
    <xsl:param name="default" select="0"/>
    <xsl:choose>
      <xsl:when test="string(number($value)) != 'NaN'"><xsl:value-of select="number($value)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$default"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="one-master">
    <xsl:param name="name"/>
    <xsl:param name="region"/>
    <xsl:param name="width"/>
    <xsl:param name="height"/>
    <xsl:param name="t"/>
    <xsl:param name="b"/>
    <xsl:param name="l"/>
    <xsl:param name="rt"/>
    <xsl:param name="h"/>
    <xsl:param name="f"/>
    <fo:simple-page-master master-name="{$name}" page-width="{$width div 20}pt" page-height="{$height div 20}pt"
        margin-top="{$h div 20}pt" margin-bottom="{$f div 20}pt" margin-left="{$l div 20}pt" margin-right="{$rt div 20}pt">
      <fo:region-body margin-top="{($t - $h) div 20}pt" margin-bottom="{($b - $f) div 20}pt"/>
      <fo:region-before region-name="{$region}-header" extent="{($t - $h) div 20}pt"/>
      <fo:region-after region-name="{$region}-footer" extent="{($b - $f) div 20}pt" display-align="after"/>
    </fo:simple-page-master>
  </xsl:template>

  <xsl:template name="page-sequence">
    <xsl:param name="sectPr"/>
    <xsl:param name="master"/>
    <xsl:param name="content"/>
    <xsl:param name="last"/>
    <fo:page-sequence master-reference="{$master}">
      <xsl:if test="$sectPr/w:pgNumType/@w:start">
        <xsl:attribute name="initial-page-number"><xsl:value-of select="$sectPr/w:pgNumType/@w:start"/></xsl:attribute>
      </xsl:if>
      <xsl:call-template name="static-part"><xsl:with-param name="sectPr" select="$sectPr"/><xsl:with-param name="master" select="$master"/><xsl:with-param name="kind" select="'header'"/><xsl:with-param name="type" select="'first'"/></xsl:call-template>
      <xsl:call-template name="static-part"><xsl:with-param name="sectPr" select="$sectPr"/><xsl:with-param name="master" select="$master"/><xsl:with-param name="kind" select="'header'"/><xsl:with-param name="type" select="'even'"/></xsl:call-template>
      <xsl:call-template name="static-part"><xsl:with-param name="sectPr" select="$sectPr"/><xsl:with-param name="master" select="$master"/><xsl:with-param name="kind" select="'header'"/><xsl:with-param name="type" select="'default'"/></xsl:call-template>
      <xsl:call-template name="static-part"><xsl:with-param name="sectPr" select="$sectPr"/><xsl:with-param name="master" select="$master"/><xsl:with-param name="kind" select="'footer'"/><xsl:with-param name="type" select="'first'"/></xsl:call-template>
      <xsl:call-template name="static-part"><xsl:with-param name="sectPr" select="$sectPr"/><xsl:with-param name="master" select="$master"/><xsl:with-param name="kind" select="'footer'"/><xsl:with-param name="type" select="'even'"/></xsl:call-template>
      <xsl:call-template name="static-part"><xsl:with-param name="sectPr" select="$sectPr"/><xsl:with-param name="master" select="$master"/><xsl:with-param name="kind" select="'footer'"/><xsl:with-param name="type" select="'default'"/></xsl:call-template>
      <fo:static-content flow-name="xsl-footnote-separator">
        <fo:block><fo:leader leader-pattern="rule" leader-length="30%" rule-thickness="0.5pt"/></fo:block>
      </fo:static-content>
      <fo:flow flow-name="xsl-region-body">
        <xsl:call-template name="default-block-attributes"/>
        <xsl:apply-templates select="$content"/>
        <xsl:if test="not($content)"><fo:block/></xsl:if>
        <xsl:if test="$last">
          <xsl:call-template name="endnotes"/>
          <fo:block id="document-end"/>
        </xsl:if>
      </fo:flow>
    </fo:page-sequence>
  </xsl:template>

  <!-- A header or footer of one type: this section's, else the nearest earlier section's. -->
  <xsl:template name="static-part">
    <xsl:param name="sectPr"/>
    <xsl:param name="master"/>
    <xsl:param name="kind"/>
    <xsl:param name="type"/>
    <xsl:variable name="ref-name" select="concat($kind, 'Reference')"/>
    <xsl:variable name="own" select="$sectPr/*[local-name() = $ref-name and @w:type = $type]"/>
    <xsl:variable name="earlier" select="$sectPr/ancestor::w:p[1]/preceding-sibling::w:p/w:pPr/w:sectPr/*[local-name() = $ref-name and @w:type = $type] | $sectPr[parent::w:body]/preceding-sibling::w:p/w:pPr/w:sectPr/*[local-name() = $ref-name and @w:type = $type]"/>
    <xsl:variable name="ref" select="$own | $earlier[last()][not($own)]"/>
    <xsl:if test="$ref">
      <xsl:variable name="target" select="key('relationship', $ref/@r:id)[../../@oox:name = 'word/_rels/document.xml.rels']/@Target"/>
      <xsl:variable name="part" select="key('Part', concat('word/', $target))"/>
      <xsl:if test="$part">
        <fo:static-content flow-name="{$master}-{$type}-{$kind}">
          <xsl:call-template name="default-block-attributes"/>
          <xsl:apply-templates select="$part/*/*"/>
          <xsl:if test="not($part/*/*)"><fo:block/></xsl:if>
        </fo:static-content>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- Document defaults and the default paragraph style, inherited by every block. -->
  <xsl:template name="default-block-attributes">
    <xsl:attribute name="white-space-collapse">false</xsl:attribute>
    <xsl:attribute name="font-family">
      <xsl:variable name="font"><xsl:call-template name="font-of"><xsl:with-param name="fonts" select="$doc-defaults/w:rPrDefault/w:rPr/w:rFonts"/></xsl:call-template></xsl:variable>
      <xsl:choose>
        <xsl:when test="string($font)"><xsl:value-of select="concat($apos, $font, $apos, ', ', $fallback-fonts)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$fallback-fonts"/></xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
    <xsl:attribute name="font-size">
      <xsl:choose>
        <xsl:when test="$doc-defaults/w:rPrDefault/w:rPr/w:sz/@w:val"><xsl:value-of select="$doc-defaults/w:rPrDefault/w:rPr/w:sz/@w:val div 2"/>pt</xsl:when>
        <xsl:otherwise>10pt</xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
  </xsl:template>

  <!-- ============================================================ blocks -->

  <xsl:template match="w:p">
    <xsl:variable name="pPr" select="w:pPr"/>
    <xsl:variable name="pstyle">
      <xsl:choose>
        <xsl:when test="$pPr/w:pStyle/@w:val"><xsl:value-of select="$pPr/w:pStyle/@w:val"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="key('default-style', 'paragraph')[1]/@w:styleId"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="num-id">
      <xsl:choose>
        <xsl:when test="$pPr/w:numPr/w:numId/@w:val"><xsl:value-of select="$pPr/w:numPr/w:numId/@w:val"/></xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="style-value"><xsl:with-param name="id" select="$pstyle"/><xsl:with-param name="section" select="'pPr'"/><xsl:with-param name="name" select="'numPr'"/><xsl:with-param name="sub" select="'numId'"/></xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="string($num-id) != '' and $num-id != '#' and $num-id != '0' and key('num', $num-id)">
        <xsl:call-template name="list-paragraph">
          <xsl:with-param name="pstyle" select="$pstyle"/>
          <xsl:with-param name="num-id" select="$num-id"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <fo:block>
          <xsl:call-template name="paragraph-attributes"><xsl:with-param name="pstyle" select="$pstyle"/></xsl:call-template>
          <xsl:call-template name="paragraph-content"/>
        </fo:block>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="paragraph-content">
    <!-- Whether the paragraph holds a field character: looked for once, not by each run. -->
    <xsl:apply-templates select="*[not(self::w:pPr)]">
      <xsl:with-param name="paragraph-fields" select="$has-fields and boolean(.//w:fldChar)"/>
    </xsl:apply-templates>
    <!-- An empty paragraph still takes a line. -->
    <xsl:if test="not(.//w:t[string(.)] | .//w:drawing | .//w:tab | .//w:br | .//w:fldSimple | .//w:footnoteReference | .//w:endnoteReference | .//w:sym)">&#160;</xsl:if>
  </xsl:template>

  <!-- The value of a paragraph property from the direct properties, the numbering level,
       the style chain and the document defaults, in that order. -->
  <xsl:template name="p-value">
    <xsl:param name="pstyle"/>
    <xsl:param name="name"/>
    <xsl:param name="attr" select="'val'"/>
    <xsl:param name="level" select="/.."/>
    <!-- The style chain, five deep, looked up without recursion: this runs for every
         property of every paragraph. -->
    <xsl:variable name="s0" select="key('style', $pstyle)[1]"/>
    <xsl:variable name="s1" select="key('style', $s0/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="s2" select="key('style', $s1/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="s3" select="key('style', $s2/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="s4" select="key('style', $s3/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="d" select="w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="l" select="$level/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="c0" select="$s0/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="c1" select="$s1/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="c2" select="$s2/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="c3" select="$s3/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="c4" select="$s4/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="f" select="$doc-defaults/w:pPrDefault/w:pPr/*[local-name() = $name]"/>
    <xsl:variable name="n" select="($d | $l[not($d)] | $c0[not($d | $l)] | $c1[not($d | $l | $c0)] | $c2[not($d | $l | $c0 | $c1)] | $c3[not($d | $l | $c0 | $c1 | $c2)] | $c4[not($d | $l | $c0 | $c1 | $c2 | $c3)] | $f[not($d | $l | $c0 | $c1 | $c2 | $c3 | $c4)])[1]"/>
    <xsl:value-of select="$n/@*[local-name() = $attr]"/>
    <xsl:if test="$n and not($n/@*[local-name() = $attr])">#</xsl:if>
  </xsl:template>

  <!-- A property value along a style's basedOn chain; "#" for an element without the
       attribute, '' when no style of the chain has it. -->
  <xsl:template name="style-value">
    <xsl:param name="id"/>
    <xsl:param name="section"/>
    <xsl:param name="name"/>
    <xsl:param name="sub" select="''"/>
    <xsl:param name="attr" select="'val'"/>
    <xsl:param name="depth" select="0"/>
    <xsl:variable name="style" select="key('style', $id)[1]"/>
    <xsl:variable name="found" select="$style/*[local-name() = $section]/*[local-name() = $name]"/>
    <xsl:variable name="node" select="$found[$sub = ''] | $found/*[$sub != '' and local-name() = $sub]"/>
    <xsl:choose>
      <xsl:when test="not($style)"/>
      <xsl:when test="$node">
        <xsl:value-of select="$node/@*[local-name() = $attr]"/>
        <xsl:if test="not($node/@*[local-name() = $attr])">#</xsl:if>
      </xsl:when>
      <xsl:when test="$style/w:basedOn/@w:val and $depth &lt; 20">
        <xsl:call-template name="style-value">
          <xsl:with-param name="id" select="$style/w:basedOn/@w:val"/>
          <xsl:with-param name="section" select="$section"/>
          <xsl:with-param name="name" select="$name"/>
          <xsl:with-param name="sub" select="$sub"/>
          <xsl:with-param name="attr" select="$attr"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="paragraph-attributes">
    <xsl:param name="pstyle"/>
    <xsl:param name="level" select="/.."/>
    <xsl:param name="in-list" select="false()"/>
    <!-- Each property is the first found along the direct properties, the numbering level,
         the style chain (five deep) and the document defaults; looked up inline, since this
         runs for every paragraph. -->
    <xsl:variable name="s0" select="key('style', $pstyle)[1]"/>
    <xsl:variable name="s1" select="key('style', $s0/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="s2" select="key('style', $s1/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="s3" select="key('style', $s2/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="s4" select="key('style', $s3/w:basedOn/@w:val)[1]"/>
    <xsl:variable name="d0" select="w:pPr"/>
    <xsl:variable name="l0" select="$level/w:pPr"/>
    <xsl:variable name="p0" select="$s0/w:pPr"/>
    <xsl:variable name="p1" select="$s1/w:pPr"/>
    <xsl:variable name="p2" select="$s2/w:pPr"/>
    <xsl:variable name="p3" select="$s3/w:pPr"/>
    <xsl:variable name="p4" select="$s4/w:pPr"/>
    <xsl:variable name="df" select="$doc-defaults/w:pPrDefault/w:pPr"/>
    <xsl:variable name="jc" select="string(($d0/w:jc | $l0/w:jc[not($d0/w:jc)] | $p0/w:jc[not($d0/w:jc | $l0/w:jc)] | $p1/w:jc[not($d0/w:jc | $l0/w:jc | $p0/w:jc)] | $p2/w:jc[not($d0/w:jc | $l0/w:jc | $p0/w:jc | $p1/w:jc)] | $p3/w:jc[not($d0/w:jc | $l0/w:jc | $p0/w:jc | $p1/w:jc | $p2/w:jc)] | $p4/w:jc[not($d0/w:jc | $l0/w:jc | $p0/w:jc | $p1/w:jc | $p2/w:jc | $p3/w:jc)] | $df/w:jc[not($d0/w:jc | $l0/w:jc | $p0/w:jc | $p1/w:jc | $p2/w:jc | $p3/w:jc | $p4/w:jc)])[1]/@w:val)"/>
    <xsl:choose>
      <xsl:when test="$jc = 'center'"><xsl:attribute name="text-align">center</xsl:attribute></xsl:when>
      <xsl:when test="$jc = 'right' or $jc = 'end'"><xsl:attribute name="text-align">end</xsl:attribute></xsl:when>
      <xsl:when test="$jc = 'both' or $jc = 'distribute'"><xsl:attribute name="text-align">justify</xsl:attribute></xsl:when>
      <xsl:otherwise><xsl:attribute name="text-align">start</xsl:attribute></xsl:otherwise>
    </xsl:choose>
    <xsl:variable name="spacing" select="($d0/w:spacing | $l0/w:spacing[not($d0/w:spacing)] | $p0/w:spacing[not($d0/w:spacing | $l0/w:spacing)] | $p1/w:spacing[not($d0/w:spacing | $l0/w:spacing | $p0/w:spacing)] | $p2/w:spacing[not($d0/w:spacing | $l0/w:spacing | $p0/w:spacing | $p1/w:spacing)] | $p3/w:spacing[not($d0/w:spacing | $l0/w:spacing | $p0/w:spacing | $p1/w:spacing | $p2/w:spacing)] | $p4/w:spacing[not($d0/w:spacing | $l0/w:spacing | $p0/w:spacing | $p1/w:spacing | $p2/w:spacing | $p3/w:spacing)] | $df/w:spacing[not($d0/w:spacing | $l0/w:spacing | $p0/w:spacing | $p1/w:spacing | $p2/w:spacing | $p3/w:spacing | $p4/w:spacing)])[1]"/>
    <xsl:if test="string(number($spacing/@w:before)) != 'NaN'"><xsl:attribute name="space-before"><xsl:value-of select="$spacing/@w:before div 20"/>pt</xsl:attribute></xsl:if>
    <xsl:if test="string(number($spacing/@w:after)) != 'NaN'"><xsl:attribute name="space-after"><xsl:value-of select="$spacing/@w:after div 20"/>pt</xsl:attribute></xsl:if>
    <xsl:variable name="line" select="$spacing/@w:line"/>
    <xsl:if test="string(number($line)) != 'NaN' and $line &gt; 0">
      <xsl:choose>
        <xsl:when test="$spacing/@w:lineRule = 'exact'"><xsl:attribute name="line-height"><xsl:value-of select="$line div 20"/>pt</xsl:attribute><xsl:attribute name="line-stacking-strategy">font-height</xsl:attribute></xsl:when>
        <xsl:when test="$spacing/@w:lineRule = 'atLeast'"><xsl:attribute name="line-height.minimum"><xsl:value-of select="$line div 20"/>pt</xsl:attribute></xsl:when>
        <xsl:otherwise><xsl:attribute name="line-height"><xsl:value-of select="$line div 240 * 1.2"/></xsl:attribute></xsl:otherwise>
      </xsl:choose>
    </xsl:if>
    <xsl:variable name="ind" select="($d0/w:ind | $l0/w:ind[not($d0/w:ind)] | $p0/w:ind[not($d0/w:ind | $l0/w:ind)] | $p1/w:ind[not($d0/w:ind | $l0/w:ind | $p0/w:ind)] | $p2/w:ind[not($d0/w:ind | $l0/w:ind | $p0/w:ind | $p1/w:ind)] | $p3/w:ind[not($d0/w:ind | $l0/w:ind | $p0/w:ind | $p1/w:ind | $p2/w:ind)] | $p4/w:ind[not($d0/w:ind | $l0/w:ind | $p0/w:ind | $p1/w:ind | $p2/w:ind | $p3/w:ind)] | $df/w:ind[not($d0/w:ind | $l0/w:ind | $p0/w:ind | $p1/w:ind | $p2/w:ind | $p3/w:ind | $p4/w:ind)])[1]"/>
    <xsl:if test="not($in-list)">
      <xsl:variable name="left" select="($ind/@w:left | $ind/@w:start[not($ind/@w:left)])[1]"/>
      <xsl:if test="string(number($left)) != 'NaN'"><xsl:attribute name="start-indent"><xsl:value-of select="$left div 20"/>pt</xsl:attribute></xsl:if>
      <xsl:choose>
        <xsl:when test="string(number($ind/@w:hanging)) != 'NaN'"><xsl:attribute name="text-indent"><xsl:value-of select="- $ind/@w:hanging div 20"/>pt</xsl:attribute></xsl:when>
        <xsl:when test="string(number($ind/@w:firstLine)) != 'NaN'"><xsl:attribute name="text-indent"><xsl:value-of select="$ind/@w:firstLine div 20"/>pt</xsl:attribute></xsl:when>
      </xsl:choose>
    </xsl:if>
    <xsl:variable name="right" select="($ind/@w:right | $ind/@w:end[not($ind/@w:right)])[1]"/>
    <xsl:if test="string(number($right)) != 'NaN'"><xsl:attribute name="end-indent"><xsl:value-of select="$right div 20"/>pt</xsl:attribute></xsl:if>
    <xsl:variable name="keep-next" select="($d0/w:keepNext | $l0/w:keepNext[not($d0/w:keepNext)] | $p0/w:keepNext[not($d0/w:keepNext | $l0/w:keepNext)] | $p1/w:keepNext[not($d0/w:keepNext | $l0/w:keepNext | $p0/w:keepNext)] | $p2/w:keepNext[not($d0/w:keepNext | $l0/w:keepNext | $p0/w:keepNext | $p1/w:keepNext)] | $p3/w:keepNext[not($d0/w:keepNext | $l0/w:keepNext | $p0/w:keepNext | $p1/w:keepNext | $p2/w:keepNext)] | $p4/w:keepNext[not($d0/w:keepNext | $l0/w:keepNext | $p0/w:keepNext | $p1/w:keepNext | $p2/w:keepNext | $p3/w:keepNext)] | $df/w:keepNext[not($d0/w:keepNext | $l0/w:keepNext | $p0/w:keepNext | $p1/w:keepNext | $p2/w:keepNext | $p3/w:keepNext | $p4/w:keepNext)])[1]"/>
    <xsl:variable name="outline-element" select="($d0/w:outlineLvl | $l0/w:outlineLvl[not($d0/w:outlineLvl)] | $p0/w:outlineLvl[not($d0/w:outlineLvl | $l0/w:outlineLvl)] | $p1/w:outlineLvl[not($d0/w:outlineLvl | $l0/w:outlineLvl | $p0/w:outlineLvl)] | $p2/w:outlineLvl[not($d0/w:outlineLvl | $l0/w:outlineLvl | $p0/w:outlineLvl | $p1/w:outlineLvl)] | $p3/w:outlineLvl[not($d0/w:outlineLvl | $l0/w:outlineLvl | $p0/w:outlineLvl | $p1/w:outlineLvl | $p2/w:outlineLvl)] | $p4/w:outlineLvl[not($d0/w:outlineLvl | $l0/w:outlineLvl | $p0/w:outlineLvl | $p1/w:outlineLvl | $p2/w:outlineLvl | $p3/w:outlineLvl)] | $df/w:outlineLvl[not($d0/w:outlineLvl | $l0/w:outlineLvl | $p0/w:outlineLvl | $p1/w:outlineLvl | $p2/w:outlineLvl | $p3/w:outlineLvl | $p4/w:outlineLvl)])[1]"/>
    <xsl:variable name="style-name" select="translate($s0/w:name/@w:val, $upper, $lower)"/>
    <xsl:variable name="outline">
      <xsl:choose>
        <xsl:when test="number($outline-element/@w:val) &lt; 9"><xsl:value-of select="number($outline-element/@w:val)"/></xsl:when>
        <xsl:when test="starts-with($style-name, 'heading ') and string(number(substring-after($style-name, 'heading '))) != 'NaN'"><xsl:value-of select="number(substring-after($style-name, 'heading ')) - 1"/></xsl:when>
        <xsl:when test="$style-name = 'title'">0</xsl:when>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="($keep-next and not($keep-next/@w:val = '0' or $keep-next/@w:val = 'false' or $keep-next/@w:val = 'off')) or string($outline) != ''">
      <xsl:attribute name="keep-with-next.within-page">always</xsl:attribute>
    </xsl:if>
    <xsl:if test="string($outline) != '' and ancestor::oox:part/@oox:name = 'word/document.xml'">
      <xsl:attribute name="id"><xsl:value-of select="concat('heading-', generate-id())"/></xsl:attribute>
      <xsl:attribute name="role"><xsl:value-of select="concat('H', $outline + 1)"/></xsl:attribute>
    </xsl:if>
    <xsl:variable name="keep-lines" select="($d0/w:keepLines | $l0/w:keepLines[not($d0/w:keepLines)] | $p0/w:keepLines[not($d0/w:keepLines | $l0/w:keepLines)] | $p1/w:keepLines[not($d0/w:keepLines | $l0/w:keepLines | $p0/w:keepLines)] | $p2/w:keepLines[not($d0/w:keepLines | $l0/w:keepLines | $p0/w:keepLines | $p1/w:keepLines)] | $p3/w:keepLines[not($d0/w:keepLines | $l0/w:keepLines | $p0/w:keepLines | $p1/w:keepLines | $p2/w:keepLines)] | $p4/w:keepLines[not($d0/w:keepLines | $l0/w:keepLines | $p0/w:keepLines | $p1/w:keepLines | $p2/w:keepLines | $p3/w:keepLines)] | $df/w:keepLines[not($d0/w:keepLines | $l0/w:keepLines | $p0/w:keepLines | $p1/w:keepLines | $p2/w:keepLines | $p3/w:keepLines | $p4/w:keepLines)])[1]"/>
    <xsl:if test="$keep-lines and not($keep-lines/@w:val = '0' or $keep-lines/@w:val = 'false' or $keep-lines/@w:val = 'off')">
      <xsl:attribute name="keep-together.within-page">always</xsl:attribute>
    </xsl:if>
    <xsl:variable name="page-break" select="($d0/w:pageBreakBefore | $l0/w:pageBreakBefore[not($d0/w:pageBreakBefore)] | $p0/w:pageBreakBefore[not($d0/w:pageBreakBefore | $l0/w:pageBreakBefore)] | $p1/w:pageBreakBefore[not($d0/w:pageBreakBefore | $l0/w:pageBreakBefore | $p0/w:pageBreakBefore)] | $p2/w:pageBreakBefore[not($d0/w:pageBreakBefore | $l0/w:pageBreakBefore | $p0/w:pageBreakBefore | $p1/w:pageBreakBefore)] | $p3/w:pageBreakBefore[not($d0/w:pageBreakBefore | $l0/w:pageBreakBefore | $p0/w:pageBreakBefore | $p1/w:pageBreakBefore | $p2/w:pageBreakBefore)] | $p4/w:pageBreakBefore[not($d0/w:pageBreakBefore | $l0/w:pageBreakBefore | $p0/w:pageBreakBefore | $p1/w:pageBreakBefore | $p2/w:pageBreakBefore | $p3/w:pageBreakBefore)] | $df/w:pageBreakBefore[not($d0/w:pageBreakBefore | $l0/w:pageBreakBefore | $p0/w:pageBreakBefore | $p1/w:pageBreakBefore | $p2/w:pageBreakBefore | $p3/w:pageBreakBefore | $p4/w:pageBreakBefore)])[1]"/>
    <xsl:if test="$page-break and not($page-break/@w:val = '0' or $page-break/@w:val = 'false' or $page-break/@w:val = 'off')">
      <xsl:attribute name="break-before">page</xsl:attribute>
    </xsl:if>
    <xsl:variable name="fill" select="string(($d0/w:shd | $l0/w:shd[not($d0/w:shd)] | $p0/w:shd[not($d0/w:shd | $l0/w:shd)] | $p1/w:shd[not($d0/w:shd | $l0/w:shd | $p0/w:shd)] | $p2/w:shd[not($d0/w:shd | $l0/w:shd | $p0/w:shd | $p1/w:shd)] | $p3/w:shd[not($d0/w:shd | $l0/w:shd | $p0/w:shd | $p1/w:shd | $p2/w:shd)] | $p4/w:shd[not($d0/w:shd | $l0/w:shd | $p0/w:shd | $p1/w:shd | $p2/w:shd | $p3/w:shd)] | $df/w:shd[not($d0/w:shd | $l0/w:shd | $p0/w:shd | $p1/w:shd | $p2/w:shd | $p3/w:shd | $p4/w:shd)])[1]/@w:fill)"/>
    <xsl:if test="string-length($fill) = 6"><xsl:attribute name="background-color">#<xsl:value-of select="$fill"/></xsl:attribute></xsl:if>
    <!-- Paragraph borders: the first set along the chain. -->
    <xsl:variable name="pBdr" select="($d0/w:pBdr | $l0/w:pBdr[not($d0/w:pBdr)] | $p0/w:pBdr[not($d0/w:pBdr | $l0/w:pBdr)] | $p1/w:pBdr[not($d0/w:pBdr | $l0/w:pBdr | $p0/w:pBdr)] | $p2/w:pBdr[not($d0/w:pBdr | $l0/w:pBdr | $p0/w:pBdr | $p1/w:pBdr)] | $p3/w:pBdr[not($d0/w:pBdr | $l0/w:pBdr | $p0/w:pBdr | $p1/w:pBdr | $p2/w:pBdr)] | $p4/w:pBdr[not($d0/w:pBdr | $l0/w:pBdr | $p0/w:pBdr | $p1/w:pBdr | $p2/w:pBdr | $p3/w:pBdr)] | $df/w:pBdr[not($d0/w:pBdr | $l0/w:pBdr | $p0/w:pBdr | $p1/w:pBdr | $p2/w:pBdr | $p3/w:pBdr | $p4/w:pBdr)])[1]"/>
    <xsl:for-each select="$pBdr/w:top | $pBdr/w:bottom | $pBdr/w:left | $pBdr/w:right | $pBdr/w:start | $pBdr/w:end">
      <xsl:call-template name="border"><xsl:with-param name="side" select="local-name()"/></xsl:call-template>
    </xsl:for-each>
    <!-- Run properties of the paragraph style, inherited by the text. -->
    <xsl:call-template name="style-run-attributes"><xsl:with-param name="id" select="$pstyle"/></xsl:call-template>
    <xsl:if test="($d0/w:tabs | $l0/w:tabs[not($d0/w:tabs)] | $p0/w:tabs[not($d0/w:tabs | $l0/w:tabs)] | $p1/w:tabs[not($d0/w:tabs | $l0/w:tabs | $p0/w:tabs)] | $p2/w:tabs[not($d0/w:tabs | $l0/w:tabs | $p0/w:tabs | $p1/w:tabs)] | $p3/w:tabs[not($d0/w:tabs | $l0/w:tabs | $p0/w:tabs | $p1/w:tabs | $p2/w:tabs)] | $p4/w:tabs[not($d0/w:tabs | $l0/w:tabs | $p0/w:tabs | $p1/w:tabs | $p2/w:tabs | $p3/w:tabs)] | $df/w:tabs[not($d0/w:tabs | $l0/w:tabs | $p0/w:tabs | $p1/w:tabs | $p2/w:tabs | $p3/w:tabs | $p4/w:tabs)])[1]/w:tab[@w:leader and @w:leader != 'none']">
      <xsl:attribute name="text-align-last">justify</xsl:attribute>
    </xsl:if>
  </xsl:template>

  <xsl:template name="indent">
    <xsl:param name="pstyle"/>
    <xsl:param name="level"/>
    <xsl:param name="a"/>
    <xsl:param name="b"/>
    <xsl:variable name="v1"><xsl:call-template name="p-value"><xsl:with-param name="pstyle" select="$pstyle"/><xsl:with-param name="name" select="'ind'"/><xsl:with-param name="attr" select="$a"/><xsl:with-param name="level" select="$level"/></xsl:call-template></xsl:variable>
    <xsl:choose>
      <xsl:when test="string(number($v1)) != 'NaN'"><xsl:value-of select="$v1"/></xsl:when>
      <xsl:otherwise><xsl:call-template name="p-value"><xsl:with-param name="pstyle" select="$pstyle"/><xsl:with-param name="name" select="'ind'"/><xsl:with-param name="attr" select="$b"/><xsl:with-param name="level" select="$level"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The id of the first style along the chain that has the property, or ''. -->
  <xsl:template name="style-having">
    <xsl:param name="id"/>
    <xsl:param name="section"/>
    <xsl:param name="name"/>
    <xsl:param name="depth" select="0"/>
    <xsl:variable name="style" select="key('style', $id)[1]"/>
    <xsl:choose>
      <xsl:when test="not($style)"/>
      <xsl:when test="$style/*[local-name() = $section]/*[local-name() = $name]"><xsl:value-of select="$id"/></xsl:when>
      <xsl:when test="$style/w:basedOn/@w:val and $depth &lt; 20">
        <xsl:call-template name="style-having">
          <xsl:with-param name="id" select="$style/w:basedOn/@w:val"/>
          <xsl:with-param name="section" select="$section"/>
          <xsl:with-param name="name" select="$name"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- Outline level 0..8 of a heading paragraph, '' for body text. -->
  <xsl:template name="outline-level">
    <xsl:param name="pstyle"/>
    <xsl:variable name="lvl"><xsl:call-template name="p-value"><xsl:with-param name="pstyle" select="$pstyle"/><xsl:with-param name="name" select="'outlineLvl'"/></xsl:call-template></xsl:variable>
    <xsl:variable name="style-name" select="translate(key('style', $pstyle)/w:name/@w:val, $upper, $lower)"/>
    <xsl:choose>
      <xsl:when test="string(number($lvl)) != 'NaN' and $lvl &lt; 9"><xsl:value-of select="number($lvl)"/></xsl:when>
      <xsl:when test="starts-with($style-name, 'heading ') and string(number(substring-after($style-name, 'heading '))) != 'NaN'"><xsl:value-of select="number(substring-after($style-name, 'heading ')) - 1"/></xsl:when>
      <xsl:when test="$style-name = 'title'">0</xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="border">
    <xsl:param name="side"/>
    <xsl:variable name="fo-side">
      <xsl:choose>
        <xsl:when test="$side = 'left' or $side = 'start'">start</xsl:when>
        <xsl:when test="$side = 'right' or $side = 'end'">end</xsl:when>
        <xsl:when test="$side = 'insideH'">before</xsl:when>
        <xsl:when test="$side = 'insideV'">start</xsl:when>
        <xsl:when test="$side = 'top'">before</xsl:when>
        <xsl:otherwise>after</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="val" select="@w:val"/>
    <xsl:choose>
      <xsl:when test="$val = 'nil' or $val = 'none' or not($val)">
        <xsl:attribute name="border-{$fo-side}-style">none</xsl:attribute>
      </xsl:when>
      <xsl:otherwise>
        <xsl:attribute name="border-{$fo-side}-style">
          <xsl:choose>
            <xsl:when test="$val = 'double' or starts-with($val, 'thinThick') or starts-with($val, 'thickThin') or $val = 'triple'">double</xsl:when>
            <xsl:when test="$val = 'dotted'">dotted</xsl:when>
            <xsl:when test="starts-with($val, 'dash')">dashed</xsl:when>
            <xsl:otherwise>solid</xsl:otherwise>
          </xsl:choose>
        </xsl:attribute>
        <xsl:attribute name="border-{$fo-side}-width">
          <xsl:choose>
            <xsl:when test="number(@w:sz) &gt; 0"><xsl:value-of select="@w:sz div 8"/>pt</xsl:when>
            <xsl:otherwise>0.5pt</xsl:otherwise>
          </xsl:choose>
        </xsl:attribute>
        <xsl:if test="string-length(@w:color) = 6">
          <xsl:attribute name="border-{$fo-side}-color">#<xsl:value-of select="@w:color"/></xsl:attribute>
        </xsl:if>
        <xsl:if test="number(@w:space) &gt; 0 and ($side = 'top' or $side = 'bottom' or $side = 'left' or $side = 'right')">
          <xsl:attribute name="padding-{$fo-side}"><xsl:value-of select="@w:space"/>pt</xsl:attribute>
        </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================ lists -->

  <xsl:template name="list-paragraph">
    <xsl:param name="pstyle"/>
    <xsl:param name="num-id"/>
    <xsl:variable name="ilvl">
      <xsl:choose>
        <xsl:when test="w:pPr/w:numPr/w:ilvl/@w:val"><xsl:value-of select="w:pPr/w:numPr/w:ilvl/@w:val"/></xsl:when>
        <xsl:otherwise>
          <xsl:variable name="s"><xsl:call-template name="style-value"><xsl:with-param name="id" select="$pstyle"/><xsl:with-param name="section" select="'pPr'"/><xsl:with-param name="name" select="'numPr'"/><xsl:with-param name="sub" select="'ilvl'"/></xsl:call-template></xsl:variable>
          <xsl:value-of select="number(concat('0', translate($s, '#', '')))"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="num" select="key('num', $num-id)[1]"/>
    <xsl:variable name="abstract" select="key('abstract-num', $num/w:abstractNumId/@w:val)[1]"/>
    <xsl:variable name="override" select="$num/w:lvlOverride[@w:ilvl = $ilvl]"/>
    <xsl:variable name="level" select="$override/w:lvl | $abstract/w:lvl[@w:ilvl = $ilvl][not($override/w:lvl)]"/>
    <xsl:variable name="label">
      <xsl:choose>
        <xsl:when test="$level/w:numFmt/@w:val = 'bullet'">
          <xsl:call-template name="bullet-char"><xsl:with-param name="c" select="$level/w:lvlText/@w:val"/></xsl:call-template>
        </xsl:when>
        <xsl:when test="$level/w:numFmt/@w:val = 'none' or not(contains($level/w:lvlText/@w:val, '%'))">
          <xsl:value-of select="$level/w:lvlText/@w:val"/>
        </xsl:when>
        <xsl:otherwise>
          <!-- The paragraphs numbered together with this one, in document order. -->
          <xsl:variable name="direct" select="boolean(w:pPr/w:numPr/w:numId)"/>
          <xsl:variable name="sequence" select="key('numbered', $num-id)[$direct] | key('styled', $pstyle)[not($direct)][not(w:pPr/w:numPr)]"/>
          <xsl:variable name="me" select="generate-id()"/>
          <xsl:variable name="pos">
            <xsl:for-each select="$sequence"><xsl:if test="generate-id() = $me"><xsl:value-of select="position()"/></xsl:if></xsl:for-each>
          </xsl:variable>
          <xsl:call-template name="level-text">
            <xsl:with-param name="text" select="$level/w:lvlText/@w:val"/>
            <xsl:with-param name="sequence" select="$sequence"/>
            <xsl:with-param name="pos" select="number($pos)"/>
            <xsl:with-param name="abstract" select="$abstract"/>
            <xsl:with-param name="num" select="$num"/>
            <xsl:with-param name="format" select="$level/w:numFmt/@w:val"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="left-value"><xsl:call-template name="indent"><xsl:with-param name="pstyle" select="$pstyle"/><xsl:with-param name="level" select="$level"/><xsl:with-param name="a" select="'left'"/><xsl:with-param name="b" select="'start'"/></xsl:call-template></xsl:variable>
    <xsl:variable name="hanging-value"><xsl:call-template name="p-value"><xsl:with-param name="pstyle" select="$pstyle"/><xsl:with-param name="name" select="'ind'"/><xsl:with-param name="attr" select="'hanging'"/><xsl:with-param name="level" select="$level"/></xsl:call-template></xsl:variable>
    <xsl:variable name="left"><xsl:choose><xsl:when test="string(number($left-value)) != 'NaN'"><xsl:value-of select="number($left-value)"/></xsl:when><xsl:otherwise><xsl:value-of select="720 * ($ilvl + 1)"/></xsl:otherwise></xsl:choose></xsl:variable>
    <xsl:variable name="hanging"><xsl:choose><xsl:when test="number($hanging-value) &gt; 0"><xsl:value-of select="number($hanging-value)"/></xsl:when><xsl:otherwise>360</xsl:otherwise></xsl:choose></xsl:variable>
    <fo:list-block provisional-distance-between-starts="{$hanging div 20}pt" provisional-label-separation="2pt" start-indent="{($left - $hanging) div 20}pt">
      <xsl:call-template name="paragraph-attributes"><xsl:with-param name="pstyle" select="$pstyle"/><xsl:with-param name="level" select="$level"/><xsl:with-param name="in-list" select="true()"/></xsl:call-template>
      <fo:list-item>
        <fo:list-item-label end-indent="label-end()">
          <fo:block text-align="start" text-indent="0pt">
            <xsl:for-each select="$level/w:rPr">
              <xsl:call-template name="run-attributes"><xsl:with-param name="rPr" select="."/><xsl:with-param name="for-label" select="true()"/></xsl:call-template>
            </xsl:for-each>
            <xsl:value-of select="$label"/>
          </fo:block>
        </fo:list-item-label>
        <fo:list-item-body start-indent="body-start()">
          <fo:block text-indent="0pt">
            <xsl:call-template name="paragraph-content"/>
          </fo:block>
        </fo:list-item-body>
      </fo:list-item>
    </fo:list-block>
  </xsl:template>

  <!-- Level text with each %n replaced by the counter of level n - 1. -->
  <xsl:template name="level-text">
    <xsl:param name="text"/>
    <xsl:param name="sequence"/>
    <xsl:param name="pos"/>
    <xsl:param name="abstract"/>
    <xsl:param name="num"/>
    <xsl:param name="format"/>
    <xsl:choose>
      <xsl:when test="$format = 'bullet'">
        <xsl:call-template name="bullet-char"><xsl:with-param name="c" select="$text"/></xsl:call-template>
      </xsl:when>
      <xsl:when test="$format = 'none'"/>
      <xsl:when test="contains($text, '%')">
        <xsl:value-of select="substring-before($text, '%')"/>
        <xsl:variable name="k" select="number(substring(substring-after($text, '%'), 1, 1)) - 1"/>
        <xsl:if test="string($k) != 'NaN'">
          <xsl:variable name="lvl" select="$num/w:lvlOverride[@w:ilvl = $k]/w:lvl | $abstract/w:lvl[@w:ilvl = $k][not($num/w:lvlOverride[@w:ilvl = $k]/w:lvl)]"/>
          <xsl:variable name="start-override" select="$num/w:lvlOverride[@w:ilvl = $k]/w:startOverride/@w:val"/>
          <xsl:variable name="start"><xsl:choose><xsl:when test="$start-override"><xsl:value-of select="$start-override"/></xsl:when><xsl:when test="$lvl/w:start/@w:val"><xsl:value-of select="$lvl/w:start/@w:val"/></xsl:when><xsl:otherwise>1</xsl:otherwise></xsl:choose></xsl:variable>
          <xsl:variable name="count">
            <xsl:call-template name="level-count">
              <xsl:with-param name="sequence" select="$sequence"/>
              <xsl:with-param name="i" select="$pos"/>
              <xsl:with-param name="k" select="$k"/>
            </xsl:call-template>
          </xsl:variable>
          <xsl:call-template name="format-number">
            <xsl:with-param name="n" select="$start + $count - 1"/>
            <xsl:with-param name="format" select="$lvl/w:numFmt/@w:val"/>
          </xsl:call-template>
        </xsl:if>
        <xsl:call-template name="level-text">
          <xsl:with-param name="text" select="substring(substring-after($text, '%'), 2)"/>
          <xsl:with-param name="sequence" select="$sequence"/>
          <xsl:with-param name="pos" select="$pos"/>
          <xsl:with-param name="abstract" select="$abstract"/>
          <xsl:with-param name="num" select="$num"/>
          <xsl:with-param name="format" select="'text'"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="item-level">
    <xsl:param name="p"/>
    <xsl:choose>
      <xsl:when test="$p/w:pPr/w:numPr/w:ilvl/@w:val"><xsl:value-of select="number($p/w:pPr/w:numPr/w:ilvl/@w:val)"/></xsl:when>
      <xsl:otherwise>0</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Items at level k among sequence[1..i] since the last item above level k. The top
       level needs no walk; deeper levels walk back to their parent item. -->
  <xsl:template name="level-count">
    <xsl:param name="sequence"/>
    <xsl:param name="i"/>
    <xsl:param name="k"/>
    <xsl:param name="acc" select="0"/>
    <xsl:choose>
      <xsl:when test="$k = 0">
        <xsl:value-of select="count($sequence[position() &lt;= $i][not(w:pPr/w:numPr/w:ilvl/@w:val) or w:pPr/w:numPr/w:ilvl/@w:val = 0])"/>
      </xsl:when>
      <xsl:when test="$i &lt; 1"><xsl:value-of select="$acc"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="l"><xsl:call-template name="item-level"><xsl:with-param name="p" select="$sequence[$i]"/></xsl:call-template></xsl:variable>
        <xsl:choose>
          <xsl:when test="$l &lt; $k"><xsl:value-of select="$acc"/></xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="level-count">
              <xsl:with-param name="sequence" select="$sequence"/>
              <xsl:with-param name="i" select="$i - 1"/>
              <xsl:with-param name="k" select="$k"/>
              <xsl:with-param name="acc" select="$acc + ($l = $k)"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="format-number">
    <xsl:param name="n"/>
    <xsl:param name="format"/>
    <xsl:choose>
      <xsl:when test="$n &lt; 1 or $format = 'decimal' or not($format)"><xsl:value-of select="$n"/></xsl:when>
      <xsl:when test="$format = 'decimalZero'"><xsl:number value="$n" format="01"/></xsl:when>
      <xsl:when test="$format = 'lowerLetter'"><xsl:number value="$n" format="a"/></xsl:when>
      <xsl:when test="$format = 'upperLetter'"><xsl:number value="$n" format="A"/></xsl:when>
      <xsl:when test="$format = 'lowerRoman'"><xsl:number value="$n" format="i"/></xsl:when>
      <xsl:when test="$format = 'upperRoman'"><xsl:number value="$n" format="I"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$n"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Bullets from symbol fonts live in the private use area; show their usual shapes. -->
  <xsl:template name="bullet-char">
    <xsl:param name="c"/>
    <xsl:choose>
      <xsl:when test="$c = '&#xF0B7;' or $c = '&#xF09F;' or $c = '' or $c = '&#xF06C;'">&#x2022;</xsl:when>
      <xsl:when test="$c = '&#xF0A7;' or $c = '&#xF06E;'">&#x25AA;</xsl:when>
      <xsl:when test="$c = '&#xF0D8;'">&#x27A2;</xsl:when>
      <xsl:when test="$c = '&#xF0FC;'">&#x2713;</xsl:when>
      <xsl:when test="$c = 'o'">&#x25E6;</xsl:when>
      <xsl:otherwise><xsl:value-of select="$c"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================ tables -->

  <xsl:template match="w:tbl">
    <xsl:variable name="tblPr" select="w:tblPr"/>
    <xsl:variable name="style-id" select="string($tblPr/w:tblStyle/@w:val)"/>
    <xsl:variable name="border-style"><xsl:call-template name="style-having"><xsl:with-param name="id" select="$style-id"/><xsl:with-param name="section" select="'tblPr'"/><xsl:with-param name="name" select="'tblBorders'"/></xsl:call-template></xsl:variable>
    <xsl:variable name="borders" select="$tblPr/w:tblBorders | key('style', string($border-style))[not($tblPr/w:tblBorders)]/w:tblPr/w:tblBorders"/>
    <xsl:variable name="grid" select="w:tblGrid/w:gridCol"/>
    <fo:table table-layout="fixed" border-collapse="collapse" space-after="6pt">
      <xsl:choose>
        <xsl:when test="$grid and not($grid[not(number(@w:w) &gt; 0)])">
          <xsl:attribute name="width"><xsl:value-of select="sum($grid/@w:w) div 20"/>pt</xsl:attribute>
        </xsl:when>
        <xsl:otherwise><xsl:attribute name="width">100%</xsl:attribute></xsl:otherwise>
      </xsl:choose>
      <xsl:variable name="ind" select="$tblPr/w:tblInd[not(@w:type) or @w:type = 'dxa']/@w:w"/>
      <xsl:if test="number($ind) &gt; 0"><xsl:attribute name="start-indent"><xsl:value-of select="$ind div 20"/>pt</xsl:attribute></xsl:if>
      <xsl:choose>
        <xsl:when test="$grid">
          <xsl:for-each select="$grid">
            <fo:table-column column-number="{position()}">
              <xsl:choose>
                <xsl:when test="number(@w:w) &gt; 0"><xsl:attribute name="column-width"><xsl:value-of select="@w:w div 20"/>pt</xsl:attribute></xsl:when>
                <xsl:otherwise><xsl:attribute name="column-width">proportional-column-width(1)</xsl:attribute></xsl:otherwise>
              </xsl:choose>
            </fo:table-column>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise>
          <xsl:for-each select="w:tr[1]/w:tc"><fo:table-column column-width="proportional-column-width(1)"/></xsl:for-each>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:if test="w:tr[w:trPr/w:tblHeader] and w:tr[not(w:trPr/w:tblHeader)]">
        <fo:table-header start-indent="0pt" end-indent="0pt">
          <xsl:apply-templates select="w:tr[w:trPr/w:tblHeader]"><xsl:with-param name="borders" select="$borders"/></xsl:apply-templates>
        </fo:table-header>
      </xsl:if>
      <fo:table-body start-indent="0pt" end-indent="0pt">
        <xsl:choose>
          <xsl:when test="w:tr[w:trPr/w:tblHeader] and w:tr[not(w:trPr/w:tblHeader)]">
            <xsl:apply-templates select="w:tr[not(w:trPr/w:tblHeader)]"><xsl:with-param name="borders" select="$borders"/></xsl:apply-templates>
          </xsl:when>
          <xsl:otherwise>
            <xsl:apply-templates select="w:tr"><xsl:with-param name="borders" select="$borders"/></xsl:apply-templates>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:if test="not(w:tr)"><fo:table-row><fo:table-cell><fo:block/></fo:table-cell></fo:table-row></xsl:if>
      </fo:table-body>
    </fo:table>
  </xsl:template>

  <xsl:template match="w:tr">
    <xsl:param name="borders" select="/.."/>
    <fo:table-row>
      <xsl:variable name="height" select="w:trPr/w:trHeight/@w:val"/>
      <xsl:if test="number($height) &gt; 0">
        <xsl:choose>
          <xsl:when test="w:trPr/w:trHeight/@w:hRule = 'exact'"><xsl:attribute name="height"><xsl:value-of select="$height div 20"/>pt</xsl:attribute></xsl:when>
          <xsl:otherwise><xsl:attribute name="block-progression-dimension.minimum"><xsl:value-of select="$height div 20"/>pt</xsl:attribute></xsl:otherwise>
        </xsl:choose>
      </xsl:if>
      <xsl:if test="w:trPr/w:cantSplit"><xsl:attribute name="keep-together.within-page">always</xsl:attribute></xsl:if>
      <xsl:apply-templates select="w:tc | w:sdt/w:sdtContent/w:tc | w:customXml/w:tc">
        <xsl:with-param name="borders" select="$borders"/>
      </xsl:apply-templates>
      <xsl:if test="not(w:tc | w:sdt/w:sdtContent/w:tc | w:customXml/w:tc)"><fo:table-cell><fo:block/></fo:table-cell></xsl:if>
    </fo:table-row>
  </xsl:template>

  <!-- Grid column (0-based) where a cell starts. -->
  <xsl:template name="cell-column">
    <xsl:param name="tc"/>
    <xsl:value-of select="sum($tc/preceding-sibling::w:tc/w:tcPr/w:gridSpan/@w:val) + count($tc/preceding-sibling::w:tc[not(w:tcPr/w:gridSpan)]) + sum($tc/../w:trPr/w:gridBefore/@w:val)"/>
  </xsl:template>

  <!-- Rows a vertically merged cell spans: it plus the continuing cells below it. -->
  <xsl:template name="row-span">
    <xsl:param name="row"/>
    <xsl:param name="column"/>
    <xsl:param name="acc" select="1"/>
    <xsl:variable name="next" select="$row/following-sibling::w:tr[1]"/>
    <xsl:variable name="cell-at">
      <xsl:for-each select="$next/w:tc">
        <xsl:variable name="c"><xsl:call-template name="cell-column"><xsl:with-param name="tc" select="."/></xsl:call-template></xsl:variable>
        <xsl:if test="$c = $column and w:tcPr/w:vMerge[not(@w:val) or @w:val = 'continue']">1</xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$next and string($cell-at) = '1' and $acc &lt; 1000">
        <xsl:call-template name="row-span">
          <xsl:with-param name="row" select="$next"/>
          <xsl:with-param name="column" select="$column"/>
          <xsl:with-param name="acc" select="$acc + 1"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$acc"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:tc">
    <xsl:param name="borders" select="/.."/>
    <xsl:variable name="tcPr" select="w:tcPr"/>
    <xsl:variable name="row" select="ancestor::w:tr[1]"/>
    <!-- Continuing cells of a vertical merge are covered by the cell above. -->
    <xsl:if test="not($tcPr/w:vMerge[not(@w:val) or @w:val = 'continue'])">
      <xsl:variable name="column"><xsl:call-template name="cell-column"><xsl:with-param name="tc" select="."/></xsl:call-template></xsl:variable>
      <fo:table-cell padding-start="5.4pt" padding-end="5.4pt" padding-before="1pt" padding-after="1pt" column-number="{$column + 1}">
        <xsl:if test="number($tcPr/w:gridSpan/@w:val) &gt; 1">
          <xsl:attribute name="number-columns-spanned"><xsl:value-of select="$tcPr/w:gridSpan/@w:val"/></xsl:attribute>
        </xsl:if>
        <xsl:if test="$tcPr/w:vMerge[@w:val = 'restart']">
          <xsl:variable name="span"><xsl:call-template name="row-span"><xsl:with-param name="row" select="$row"/><xsl:with-param name="column" select="$column"/></xsl:call-template></xsl:variable>
          <xsl:if test="$span &gt; 1"><xsl:attribute name="number-rows-spanned"><xsl:value-of select="$span"/></xsl:attribute></xsl:if>
        </xsl:if>
        <!-- Table borders first (outer edges and inner lines), the cell's own over them. -->
        <xsl:variable name="first-row" select="not($row/preceding-sibling::w:tr)"/>
        <xsl:variable name="last-row" select="not($row/following-sibling::w:tr)"/>
        <xsl:variable name="first-col" select="$column = 0"/>
        <xsl:variable name="last-col" select="not(following-sibling::w:tc)"/>
        <xsl:for-each select="$borders/w:top[$first-row] | $borders/w:bottom[$last-row] | $borders/w:left[$first-col] | $borders/w:start[$first-col] | $borders/w:right[$last-col] | $borders/w:end[$last-col]">
          <xsl:call-template name="border"><xsl:with-param name="side" select="local-name()"/></xsl:call-template>
        </xsl:for-each>
        <xsl:for-each select="$borders/w:insideH">
          <xsl:if test="not($first-row)"><xsl:call-template name="border"><xsl:with-param name="side" select="'top'"/></xsl:call-template></xsl:if>
          <xsl:if test="not($last-row)"><xsl:call-template name="border"><xsl:with-param name="side" select="'bottom'"/></xsl:call-template></xsl:if>
        </xsl:for-each>
        <xsl:for-each select="$borders/w:insideV">
          <xsl:if test="not($first-col)"><xsl:call-template name="border"><xsl:with-param name="side" select="'left'"/></xsl:call-template></xsl:if>
          <xsl:if test="not($last-col)"><xsl:call-template name="border"><xsl:with-param name="side" select="'right'"/></xsl:call-template></xsl:if>
        </xsl:for-each>
        <xsl:for-each select="$tcPr/w:tcBorders/*">
          <xsl:call-template name="border"><xsl:with-param name="side" select="local-name()"/></xsl:call-template>
        </xsl:for-each>
        <xsl:if test="string-length($tcPr/w:shd/@w:fill) = 6">
          <xsl:attribute name="background-color">#<xsl:value-of select="$tcPr/w:shd/@w:fill"/></xsl:attribute>
        </xsl:if>
        <xsl:choose>
          <xsl:when test="$tcPr/w:vAlign/@w:val = 'center'"><xsl:attribute name="display-align">center</xsl:attribute></xsl:when>
          <xsl:when test="$tcPr/w:vAlign/@w:val = 'bottom'"><xsl:attribute name="display-align">after</xsl:attribute></xsl:when>
        </xsl:choose>
        <xsl:apply-templates select="*[not(self::w:tcPr)]"/>
        <xsl:if test="not(w:p | w:tbl | w:sdt)"><fo:block/></xsl:if>
      </fo:table-cell>
    </xsl:if>
  </xsl:template>

  <!-- ============================================================ runs -->

  <!-- Run properties of a style chain (character or paragraph style) as FO attributes. -->
  <xsl:template name="style-run-attributes">
    <xsl:param name="id"/>
    <xsl:param name="depth" select="0"/>
    <xsl:variable name="style" select="key('style', $id)[1]"/>
    <xsl:if test="$style">
      <!-- Base styles first so that the derived style's attributes replace them. -->
      <xsl:if test="$style/w:basedOn/@w:val and $depth &lt; 20">
        <xsl:call-template name="style-run-attributes">
          <xsl:with-param name="id" select="$style/w:basedOn/@w:val"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$style/w:rPr">
        <xsl:call-template name="run-attributes"><xsl:with-param name="rPr" select="$style/w:rPr"/></xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <xsl:template name="on">
    <xsl:param name="e"/>
    <xsl:value-of select="boolean($e) and not($e/@w:val = '0' or $e/@w:val = 'false' or $e/@w:val = 'off' or $e/@w:val = 'none')"/>
  </xsl:template>

  <xsl:template name="font-of">
    <xsl:param name="fonts"/>
    <xsl:choose>
      <xsl:when test="$fonts/@w:ascii"><xsl:value-of select="$fonts/@w:ascii"/></xsl:when>
      <xsl:when test="$fonts/@w:hAnsi"><xsl:value-of select="$fonts/@w:hAnsi"/></xsl:when>
      <xsl:when test="$fonts/@w:asciiTheme">
        <xsl:choose>
          <xsl:when test="starts-with($fonts/@w:asciiTheme, 'major')"><xsl:value-of select="$theme/a:themeElements/a:fontScheme/a:majorFont/a:latin/@typeface"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="$theme/a:themeElements/a:fontScheme/a:minorFont/a:latin/@typeface"/></xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="$fonts/@w:cs"><xsl:value-of select="$fonts/@w:cs"/></xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="run-attributes">
    <xsl:param name="rPr"/>
    <xsl:param name="for-label" select="false()"/>
    <xsl:if test="$rPr/w:b">
      <xsl:variable name="on"><xsl:call-template name="on"><xsl:with-param name="e" select="$rPr/w:b"/></xsl:call-template></xsl:variable>
      <xsl:attribute name="font-weight"><xsl:choose><xsl:when test="$on = 'true'">bold</xsl:when><xsl:otherwise>normal</xsl:otherwise></xsl:choose></xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:i">
      <xsl:variable name="on"><xsl:call-template name="on"><xsl:with-param name="e" select="$rPr/w:i"/></xsl:call-template></xsl:variable>
      <xsl:attribute name="font-style"><xsl:choose><xsl:when test="$on = 'true'">italic</xsl:when><xsl:otherwise>normal</xsl:otherwise></xsl:choose></xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:u or $rPr/w:strike or $rPr/w:dstrike">
      <xsl:variable name="u" select="$rPr/w:u[@w:val != 'none' and @w:val != '0']"/>
      <xsl:variable name="s"><xsl:call-template name="on"><xsl:with-param name="e" select="$rPr/w:strike | $rPr/w:dstrike"/></xsl:call-template></xsl:variable>
      <xsl:attribute name="text-decoration">
        <xsl:choose>
          <xsl:when test="$u and $s = 'true'">underline line-through</xsl:when>
          <xsl:when test="$u">underline</xsl:when>
          <xsl:when test="$s = 'true'">line-through</xsl:when>
          <xsl:otherwise>no-underline no-line-through</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:caps">
      <xsl:variable name="on"><xsl:call-template name="on"><xsl:with-param name="e" select="$rPr/w:caps"/></xsl:call-template></xsl:variable>
      <xsl:attribute name="text-transform"><xsl:choose><xsl:when test="$on = 'true'">uppercase</xsl:when><xsl:otherwise>none</xsl:otherwise></xsl:choose></xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:smallCaps">
      <xsl:variable name="on"><xsl:call-template name="on"><xsl:with-param name="e" select="$rPr/w:smallCaps"/></xsl:call-template></xsl:variable>
      <xsl:attribute name="font-variant"><xsl:choose><xsl:when test="$on = 'true'">small-caps</xsl:when><xsl:otherwise>normal</xsl:otherwise></xsl:choose></xsl:attribute>
    </xsl:if>
    <xsl:if test="number($rPr/w:sz/@w:val) &gt; 0">
      <xsl:attribute name="font-size"><xsl:value-of select="$rPr/w:sz/@w:val div 2"/>pt</xsl:attribute>
    </xsl:if>
    <xsl:if test="string-length($rPr/w:color/@w:val) = 6">
      <xsl:attribute name="color">#<xsl:value-of select="$rPr/w:color/@w:val"/></xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:rFonts">
      <xsl:variable name="font"><xsl:call-template name="font-of"><xsl:with-param name="fonts" select="$rPr/w:rFonts"/></xsl:call-template></xsl:variable>
      <xsl:if test="string($font) != '' and not($for-label and ($font = 'Symbol' or $font = 'Wingdings'))">
        <xsl:attribute name="font-family"><xsl:value-of select="concat($apos, $font, $apos, ', ', $fallback-fonts)"/></xsl:attribute>
      </xsl:if>
    </xsl:if>
    <xsl:if test="$rPr/w:vertAlign/@w:val = 'superscript'">
      <xsl:attribute name="baseline-shift">super</xsl:attribute><xsl:attribute name="font-size">smaller</xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:vertAlign/@w:val = 'subscript'">
      <xsl:attribute name="baseline-shift">sub</xsl:attribute><xsl:attribute name="font-size">smaller</xsl:attribute>
    </xsl:if>
    <xsl:if test="string-length($rPr/w:shd/@w:fill) = 6">
      <xsl:attribute name="background-color">#<xsl:value-of select="$rPr/w:shd/@w:fill"/></xsl:attribute>
    </xsl:if>
    <xsl:if test="$rPr/w:highlight/@w:val and $rPr/w:highlight/@w:val != 'none'">
      <xsl:attribute name="background-color"><xsl:call-template name="highlight-color"><xsl:with-param name="name" select="$rPr/w:highlight/@w:val"/></xsl:call-template></xsl:attribute>
    </xsl:if>
  </xsl:template>

  <xsl:template name="highlight-color">
    <xsl:param name="name"/>
    <xsl:choose>
      <xsl:when test="$name = 'yellow'">#FFFF00</xsl:when>
      <xsl:when test="$name = 'green'">#00FF00</xsl:when>
      <xsl:when test="$name = 'cyan'">#00FFFF</xsl:when>
      <xsl:when test="$name = 'magenta'">#FF00FF</xsl:when>
      <xsl:when test="$name = 'blue'">#0000FF</xsl:when>
      <xsl:when test="$name = 'red'">#FF0000</xsl:when>
      <xsl:when test="$name = 'darkBlue'">#000080</xsl:when>
      <xsl:when test="$name = 'darkCyan'">#008080</xsl:when>
      <xsl:when test="$name = 'darkGreen'">#008000</xsl:when>
      <xsl:when test="$name = 'darkMagenta'">#800080</xsl:when>
      <xsl:when test="$name = 'darkRed'">#800000</xsl:when>
      <xsl:when test="$name = 'darkYellow'">#808000</xsl:when>
      <xsl:when test="$name = 'darkGray'">#808080</xsl:when>
      <xsl:when test="$name = 'lightGray'">#C0C0C0</xsl:when>
      <xsl:when test="$name = 'black'">#000000</xsl:when>
      <xsl:otherwise>#FFFFFF</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Where a run stands inside complex fields: 'hide' inside an instruction or the result
       of a field that is replaced by a computed value; 'show' otherwise. -->
  <xsl:template name="field-state">
    <!-- 'true' or 'false' when the paragraph has been looked at already, '' when not. -->
    <xsl:param name="paragraph-fields" select="''"/>
    <xsl:variable name="para" select="ancestor::w:p[1]"/>
    <xsl:choose>
      <xsl:when test="not($has-fields) or string($paragraph-fields) = 'false' or (string($paragraph-fields) = '' and not($para//w:fldChar))">show</xsl:when>
      <xsl:otherwise>
        <xsl:variable name="last" select="preceding::w:fldChar[1]"/>
        <xsl:choose>
          <xsl:when test="not($last) or generate-id($last/ancestor::w:p[1]) != generate-id($para)">show</xsl:when>
          <xsl:when test="$last/@w:fldCharType = 'begin'">hide</xsl:when>
          <xsl:when test="$last/@w:fldCharType = 'separate'">
            <xsl:variable name="instr"><xsl:call-template name="field-instruction"><xsl:with-param name="separate" select="$last"/></xsl:call-template></xsl:variable>
            <xsl:variable name="word" select="translate(substring-before(concat(normalize-space($instr), ' '), ' '), $lower, $upper)"/>
            <xsl:choose>
              <xsl:when test="$word = 'PAGE' or $word = 'NUMPAGES' or $word = 'PAGEREF' or $word = 'SECTIONPAGES'">hide</xsl:when>
              <xsl:otherwise>show</xsl:otherwise>
            </xsl:choose>
          </xsl:when>
          <xsl:otherwise>show</xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The instruction text of the field whose separator is given: the instrText runs
       between its begin and the separator. The begin is found a field character at a time,
       each step stopping at the first one back, not by gathering every earlier begin of
       the document; after many steps the gathering search takes over. -->
  <xsl:template name="field-instruction">
    <xsl:param name="separate"/>
    <xsl:param name="from" select="$separate"/>
    <xsl:param name="steps" select="0"/>
    <xsl:variable name="previous" select="$from/preceding::w:fldChar[1]"/>
    <xsl:choose>
      <xsl:when test="$previous and not($previous/@w:fldCharType = 'begin') and $steps &lt; 32">
        <xsl:call-template name="field-instruction">
          <xsl:with-param name="separate" select="$separate"/>
          <xsl:with-param name="from" select="$previous"/>
          <xsl:with-param name="steps" select="$steps + 1"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="begin" select="$previous[@w:fldCharType = 'begin'] | $previous[not(@w:fldCharType = 'begin')]/preceding::w:fldChar[@w:fldCharType = 'begin'][1]"/>
        <xsl:for-each select="$separate/ancestor::w:p[1]//w:instrText[generate-id(preceding::w:fldChar[1]) = generate-id($begin)]">
          <xsl:value-of select="."/>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:r">
    <xsl:param name="paragraph-fields" select="''"/>
    <xsl:variable name="state"><xsl:call-template name="field-state"><xsl:with-param name="paragraph-fields" select="$paragraph-fields"/></xsl:call-template></xsl:variable>
    <xsl:if test="$state = 'show' or w:fldChar[@w:fldCharType = 'separate' or @w:fldCharType = 'end']">
      <xsl:variable name="rPr" select="w:rPr"/>
      <xsl:choose>
        <xsl:when test="$rPr/w:vanish[not(@w:val) or (@w:val != '0' and @w:val != 'false' and @w:val != 'off')] or $rPr/w:specVanish"/>
        <xsl:when test="not($rPr)">
          <xsl:apply-templates select="*"/>
        </xsl:when>
        <xsl:otherwise>
          <fo:inline>
            <xsl:if test="$rPr/w:rStyle/@w:val">
              <xsl:call-template name="style-run-attributes"><xsl:with-param name="id" select="$rPr/w:rStyle/@w:val"/></xsl:call-template>
            </xsl:if>
            <xsl:call-template name="run-attributes"><xsl:with-param name="rPr" select="$rPr"/></xsl:call-template>
            <xsl:apply-templates select="*[not(self::w:rPr)]"/>
          </fo:inline>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template match="w:t">
    <xsl:value-of select="."/>
  </xsl:template>

  <xsl:template match="w:delText | w:instrText | w:rPr | w:pPr | w:sectPr | w:tblPr | w:tblGrid | w:trPr | w:tcPr | w:proofErr | w:permStart | w:permEnd | w:lastRenderedPageBreak | w:bookmarkEnd | w:commentRangeStart | w:commentRangeEnd | w:commentReference | w:del | w:moveFrom | w:annotationRef | w:separator | w:continuationSeparator"/>

  <xsl:template match="w:noBreakHyphen">&#x2011;</xsl:template>
  <xsl:template match="w:softHyphen">&#xAD;</xsl:template>

  <xsl:template match="w:tab | w:ptab">
    <xsl:variable name="para" select="ancestor::w:p[1]"/>
    <xsl:variable name="stops" select="$para/w:pPr/w:tabs/w:tab | key('style', $para/w:pPr/w:pStyle/@w:val)[not($para/w:pPr/w:tabs)]/w:pPr/w:tabs/w:tab"/>
    <xsl:variable name="leader" select="($stops[@w:leader and @w:leader != 'none'] | self::w:ptab[@w:leader and @w:leader != 'none'])[1]/@w:leader"/>
    <xsl:choose>
      <xsl:when test="$leader = 'dot' or $leader = 'middleDot'"><fo:leader leader-pattern="dots"/></xsl:when>
      <xsl:when test="$leader = 'hyphen' or $leader = 'underscore' or $leader = 'heavy'"><fo:leader leader-pattern="rule"/></xsl:when>
      <xsl:when test="$leader"><fo:leader leader-pattern="space"/></xsl:when>
      <xsl:otherwise><fo:leader leader-pattern="space" leader-length="36pt"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:br | w:cr">
    <xsl:choose>
      <xsl:when test="@w:type = 'page'"><fo:block break-after="page"/></xsl:when>
      <xsl:when test="@w:type = 'column'"><fo:block break-after="column"/></xsl:when>
      <xsl:otherwise><fo:block/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Wrappers whose content counts as if written in place. -->
  <xsl:template match="w:sdt | w:smartTag | w:customXml | w:ins | w:moveTo | w:dir | w:bdo">
    <xsl:apply-templates select="w:sdtContent/* | *[not(self::w:sdtPr or self::w:sdtEndPr or self::w:sdtContent or self::w:smartTagPr or self::w:customXmlPr)]"/>
  </xsl:template>

  <!-- Anything not listed: keep its content, drop the element. -->
  <xsl:template match="*">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="text()"/>

  <!-- Of alternative content only the first choice is shown. -->
  <xsl:template match="mc:AlternateContent">
    <xsl:apply-templates select="mc:Choice[1]/*"/>
  </xsl:template>

  <!-- ============================================================ links and bookmarks -->

  <xsl:template name="ncname">
    <xsl:param name="name"/>
    <xsl:variable name="clean" select="translate(translate($name, ' !&quot;#$%&amp;()*+,/:;&lt;=&gt;?@[\]^`{|}~', '_____________________________'), $apos, '_')"/>
    <xsl:choose>
      <xsl:when test="$clean = ''">_</xsl:when>
      <xsl:when test="contains('0123456789.-', substring($clean, 1, 1))"><xsl:value-of select="concat('_', $clean)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$clean"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The id a bookmark's target carries, or nothing when no target is written for it: only the
       first bookmark of a name in the main part becomes one. Two names can clean to the same
       text, so the node's own id keeps them apart; the "_" also keeps them apart from the
       heading and note ids. -->
  <xsl:template name="bookmark-id">
    <xsl:param name="name"/>
    <xsl:variable name="first" select="key('bookmark', $name)[1]"/>
    <xsl:if test="$first and $first/ancestor::oox:part/@oox:name = 'word/document.xml' and not($first/parent::w:tr or $first/parent::w:tbl)">
      <xsl:call-template name="ncname"><xsl:with-param name="name" select="$name"/></xsl:call-template>
      <xsl:value-of select="concat('_', generate-id($first))"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="w:bookmarkStart">
    <xsl:if test="@w:name and generate-id() = generate-id(key('bookmark', @w:name)[1])">
      <xsl:variable name="id"><xsl:call-template name="bookmark-id"><xsl:with-param name="name" select="@w:name"/></xsl:call-template></xsl:variable>
      <xsl:choose>
        <xsl:when test="$id = ''"/>
        <xsl:when test="ancestor::w:p"><fo:inline id="{$id}"/></xsl:when>
        <xsl:otherwise><fo:block id="{$id}"/></xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="part-rels">
    <xsl:variable name="part-name" select="ancestor::oox:part/@oox:name"/>
    <xsl:variable name="file">
      <xsl:call-template name="after-last"><xsl:with-param name="s" select="$part-name"/><xsl:with-param name="c" select="'/'"/></xsl:call-template>
    </xsl:variable>
    <xsl:value-of select="concat(substring($part-name, 1, string-length($part-name) - string-length($file)), '_rels/', $file, '.rels')"/>
  </xsl:template>

  <xsl:template name="after-last">
    <xsl:param name="s"/>
    <xsl:param name="c"/>
    <xsl:choose>
      <xsl:when test="contains($s, $c)"><xsl:call-template name="after-last"><xsl:with-param name="s" select="substring-after($s, $c)"/><xsl:with-param name="c" select="$c"/></xsl:call-template></xsl:when>
      <xsl:otherwise><xsl:value-of select="$s"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:hyperlink">
    <xsl:variable name="rels-name"><xsl:call-template name="part-rels"/></xsl:variable>
    <xsl:variable name="target" select="key('relationship', @r:id)[../../@oox:name = string($rels-name)]/@Target"/>
    <xsl:variable name="anchor-id"><xsl:if test="@w:anchor"><xsl:call-template name="bookmark-id"><xsl:with-param name="name" select="@w:anchor"/></xsl:call-template></xsl:if></xsl:variable>
    <xsl:choose>
      <xsl:when test="@w:anchor and string($anchor-id) != ''">
        <fo:basic-link internal-destination="{$anchor-id}"><xsl:apply-templates select="*"/></fo:basic-link>
      </xsl:when>
      <xsl:when test="@r:id and $target">
        <fo:basic-link external-destination="url('{$target}')" color="#0563C1"><xsl:apply-templates select="*"/></fo:basic-link>
      </xsl:when>
      <xsl:otherwise><xsl:apply-templates select="*"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ============================================================ fields -->

  <xsl:template name="computed-field">
    <xsl:param name="instr"/>
    <xsl:variable name="clean" select="normalize-space($instr)"/>
    <xsl:variable name="word" select="translate(substring-before(concat($clean, ' '), ' '), $lower, $upper)"/>
    <xsl:choose>
      <xsl:when test="$word = 'PAGE'"><fo:page-number/></xsl:when>
      <xsl:when test="$word = 'NUMPAGES' or $word = 'SECTIONPAGES'"><fo:page-number-citation ref-id="document-end"/></xsl:when>
      <xsl:when test="$word = 'PAGEREF'">
        <xsl:variable name="rest" select="substring-after($clean, ' ')"/>
        <xsl:variable name="name">
          <xsl:choose>
            <xsl:when test="starts-with($rest, '&quot;')"><xsl:value-of select="substring-before(substring($rest, 2), '&quot;')"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="substring-before(concat($rest, ' '), ' ')"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="id"><xsl:call-template name="bookmark-id"><xsl:with-param name="name" select="$name"/></xsl:call-template></xsl:variable>
        <xsl:if test="$id != ''">
          <fo:page-number-citation ref-id="{$id}"/>
        </xsl:if>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:fldSimple">
    <xsl:variable name="word" select="translate(substring-before(concat(normalize-space(@w:instr), ' '), ' '), $lower, $upper)"/>
    <xsl:choose>
      <xsl:when test="$word = 'PAGE' or $word = 'NUMPAGES' or $word = 'SECTIONPAGES' or $word = 'PAGEREF'">
        <fo:inline>
          <xsl:call-template name="run-attributes"><xsl:with-param name="rPr" select="w:r[1]/w:rPr"/></xsl:call-template>
          <xsl:call-template name="computed-field"><xsl:with-param name="instr" select="@w:instr"/></xsl:call-template>
        </fo:inline>
      </xsl:when>
      <xsl:otherwise><xsl:apply-templates select="*"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- At the separator of a complex field its computed value takes the result's place. -->
  <xsl:template match="w:fldChar[@w:fldCharType = 'separate']">
    <xsl:variable name="instr"><xsl:call-template name="field-instruction"><xsl:with-param name="separate" select="."/></xsl:call-template></xsl:variable>
    <xsl:call-template name="computed-field"><xsl:with-param name="instr" select="$instr"/></xsl:call-template>
  </xsl:template>

  <!-- A field without a result shows its computed value at its end. -->
  <xsl:template match="w:fldChar[@w:fldCharType = 'end']">
    <xsl:variable name="previous" select="preceding::w:fldChar[1]"/>
    <xsl:if test="$previous/@w:fldCharType = 'begin' and generate-id($previous/ancestor::w:p[1]) = generate-id(ancestor::w:p[1])">
      <xsl:variable name="instr"><xsl:for-each select="ancestor::w:p[1]//w:instrText[generate-id(preceding::w:fldChar[1]) = generate-id($previous)]"><xsl:value-of select="."/></xsl:for-each></xsl:variable>
      <xsl:call-template name="computed-field"><xsl:with-param name="instr" select="$instr"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template match="w:fldChar"/>

  <!-- ============================================================ pictures -->

  <xsl:template match="w:drawing">
    <xsl:variable name="graphic" select=".//a:graphic/a:graphicData/pic:pic"/>
    <xsl:variable name="embed" select="$graphic/pic:blipFill/a:blip/@r:embed"/>
    <xsl:variable name="rels-name"><xsl:call-template name="part-rels"/></xsl:variable>
    <xsl:variable name="target" select="key('relationship', $embed)[../../@oox:name = string($rels-name)]/@Target"/>
    <xsl:if test="$embed and $target">
      <xsl:variable name="extent" select="(wp:inline | wp:anchor)/wp:extent"/>
      <xsl:variable name="file"><xsl:call-template name="after-last"><xsl:with-param name="s" select="$target"/><xsl:with-param name="c" select="'/'"/></xsl:call-template></xsl:variable>
      <xsl:variable name="part-dir" select="substring-before(ancestor::oox:part/@oox:name, '/')"/>
      <xsl:variable name="href">
        <xsl:choose>
          <xsl:when test="string($ruv-properties-fofilename) != ''"><xsl:value-of select="concat('./', $ruv-properties-fofilename, '.files/', $file)"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="concat($ruv-properties-temp-directory, '/', $part-dir, '/', $target)"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <!-- Where the consumer finds the picture file and where the FO refers to it. -->
      <fo:source dir="{$ruv-properties-temp-directory}" src="{$part-dir}/{$target}" href="{$href}"/>
      <fo:external-graphic src="url('{$href}')">
        <xsl:if test="number($extent/@cx) &gt; 0 and number($extent/@cy) &gt; 0">
          <xsl:attribute name="content-width"><xsl:value-of select="round($extent/@cx div 1270) div 10"/>pt</xsl:attribute>
          <xsl:attribute name="content-height"><xsl:value-of select="round($extent/@cy div 1270) div 10"/>pt</xsl:attribute>
          <xsl:attribute name="scaling">non-uniform</xsl:attribute>
        </xsl:if>
      </fo:external-graphic>
    </xsl:if>
  </xsl:template>

  <!-- ============================================================ notes -->

  <xsl:template match="w:footnoteReference">
    <xsl:variable name="note" select="key('footnote', @w:id)[1]"/>
    <xsl:variable name="number"><xsl:number level="any" count="w:footnoteReference"/></xsl:variable>
    <xsl:choose>
      <xsl:when test="$note">
        <fo:footnote>
          <xsl:choose>
            <xsl:when test="ancestor::w:r[1]/w:rPr/w:vertAlign or ancestor::w:r[1]/w:rPr/w:rStyle"><fo:inline><xsl:value-of select="$number"/></fo:inline></xsl:when>
            <xsl:otherwise><fo:inline baseline-shift="super" font-size="smaller"><xsl:value-of select="$number"/></fo:inline></xsl:otherwise>
          </xsl:choose>
          <fo:footnote-body>
            <fo:block font-size="9pt" font-weight="normal" font-style="normal" text-decoration="no-underline" text-align="start" start-indent="0pt" end-indent="0pt" text-indent="0pt">
              <xsl:apply-templates select="$note/*"/>
            </fo:block>
          </fo:footnote-body>
        </fo:footnote>
      </xsl:when>
      <xsl:otherwise><fo:inline baseline-shift="super" font-size="smaller"><xsl:value-of select="$number"/></fo:inline></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:footnoteRef">
    <xsl:variable name="ref" select="key('footnote-ref', ancestor::w:footnote/@w:id)[1]"/>
    <xsl:variable name="number"><xsl:for-each select="$ref"><xsl:number level="any" count="w:footnoteReference"/></xsl:for-each></xsl:variable>
    <xsl:choose>
      <xsl:when test="ancestor::w:r[1]/w:rPr/w:vertAlign or ancestor::w:r[1]/w:rPr/w:rStyle"><xsl:value-of select="$number"/></xsl:when>
      <xsl:otherwise><fo:inline baseline-shift="super" font-size="smaller"><xsl:value-of select="$number"/></fo:inline></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="w:endnoteReference">
    <xsl:variable name="number"><xsl:number level="any" count="w:endnoteReference"/></xsl:variable>
    <fo:basic-link internal-destination="endnote-{@w:id}">
      <fo:inline baseline-shift="super" font-size="smaller"><xsl:value-of select="$number"/></fo:inline>
    </fo:basic-link>
  </xsl:template>

  <xsl:template match="w:endnoteRef">
    <xsl:variable name="ref" select="key('endnote-ref', ancestor::w:endnote/@w:id)[1]"/>
    <fo:inline baseline-shift="super" font-size="smaller"><xsl:for-each select="$ref"><xsl:number level="any" count="w:endnoteReference"/></xsl:for-each></fo:inline>
  </xsl:template>

  <xsl:template name="endnotes">
    <xsl:variable name="refs" select="$body//w:endnoteReference[key('endnote', @w:id)]"/>
    <xsl:if test="$refs">
      <fo:block space-before="12pt" font-size="9pt">
        <fo:block><fo:leader leader-pattern="rule" leader-length="30%" rule-thickness="0.5pt"/></fo:block>
        <xsl:for-each select="$refs">
          <fo:block id="endnote-{@w:id}">
            <xsl:apply-templates select="key('endnote', @w:id)[1]/*"/>
          </fo:block>
        </xsl:for-each>
      </fo:block>
    </xsl:if>
  </xsl:template>

  <!-- ============================================================ outline -->

  <xsl:template name="bookmark-tree">
    <xsl:variable name="candidates" select="$body//w:p[w:pPr/w:pStyle or w:pPr/w:outlineLvl][not(ancestor::w:tbl)]"/>
    <xsl:variable name="entries">
      <xsl:for-each select="$candidates">
        <xsl:variable name="pstyle" select="string(w:pPr/w:pStyle/@w:val)"/>
        <xsl:variable name="outline"><xsl:call-template name="outline-level"><xsl:with-param name="pstyle" select="$pstyle"/></xsl:call-template></xsl:variable>
        <xsl:if test="string($outline) != '' and normalize-space(.) != ''">
          <fo:bookmark internal-destination="heading-{generate-id()}">
            <fo:bookmark-title><xsl:for-each select=".//w:t[not(ancestor::w:del)]"><xsl:value-of select="."/></xsl:for-each></fo:bookmark-title>
          </fo:bookmark>
        </xsl:if>
      </xsl:for-each>
    </xsl:variable>
    <xsl:if test="string($entries) != ''">
      <fo:bookmark-tree><xsl:copy-of select="$entries"/></fo:bookmark-tree>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
